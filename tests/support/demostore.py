"""The demo set of the fake store (fakestore.py --demo): enough of a store to
see the program's whole flow without the real one.

    /ids/login         a sign-in form (any name and password) posting to /ids/dologin
    /ids/dologin       sets the session cookies, 302 to /ids/welcome
    /ids/welcome, /    says what to do next, sets one more cookie from a script
    /order/orderList.do  the account's applications with a session cookie, else a
                       sign-in page that asks for a 验证码 (what the account check looks for)
    /mtp-web/api/index/batchCategoryProductBriefInfoByPageList/getFreeTabData-1-10<code>--1-1000.jsonp
                       the category's trial products as the store's JSONP; with a
                       session cookie, products applied for carry a non-zero applyId
    /demo/pic/<id>.png a picture of the product, made on first use
    /sy_content.html?productId=<id>     the trial page: "house_shop", "applyIt bottomApply"
    /order_confirm.html?productId=<id>  the page with "fixed_order_submit"; its click
                       (reported to /__click) counts as an application for the product

Standard library only.
"""

import html
import json
import re
import struct
import threading
import urllib.parse
import zlib

SESSION_COOKIE = "sid"
SESSION_VALUE = "demo-session"

# code: (category, [(name, price text, copies, selling point), ...])
CATEGORIES = {
    "3": ("数码家电", [
        ("小米 Redmi Buds 4 真无线蓝牙耳机", "199.00", 20, "主动降噪，30小时长续航"),
        ("美的 电热水壶 1.7L 304不锈钢", "89.00", 50, "一键沸腾，防干烧"),
        ("苏泊尔 电饭煲 4L 智能预约", "299.00", 10, "球釜内胆，24小时预约"),
        ("飞利浦 电动牙刷 HX2421 声波震动", "259.00", 15, "两种模式，智能计时"),
        ("九阳 豆浆机 免滤 1.2L", "399.00", 5, "破壁免滤，一键清洗"),
        ("罗技 M330 静音无线鼠标", "119.00", 30, "静音按键，一节电池用两年"),
        ("倍思 65W 氮化镓快充充电器", "129.00", 25, "三口快充，折叠插脚"),
        ("格力 落地电风扇 七叶静音", "229.00", 8, "遥控定时，广角送风"),
        ("奥克斯 手持挂烫机", "159.00", 12, "30秒出汽，平烫挂烫两用"),
        ("华为 智能体脂秤 3 蓝牙款", "149.00", 40, "十余项身体数据，手机同步"),
        ("海尔 家用除螨仪", "299.00", 6, "紫外线加拍打，强劲吸力"),
        ("小熊 多功能电煮锅 1.5L", "99.00", 35, "煎煮炖涮，宿舍可用"),
    ]),
    "1": ("母婴用品", [
        ("好奇 铂金装 纸尿裤 M码 58片", "129.00", 30, "柔软透气，12小时干爽"),
        ("贝亲 宽口径玻璃奶瓶 240ml", "138.00", 20, "耐热玻璃，仿母乳奶嘴"),
        ("帮宝适 一级帮 拉拉裤 L码", "168.00", 15, "裤型设计，活动自如"),
        ("全棉时代 婴儿棉柔巾 100抽×6包", "89.90", 60, "纯棉材质，干湿两用"),
        ("爱他美 婴儿配方奶粉 1段 800g", "298.00", 5, "原装进口，科学配方"),
        ("十月结晶 孕妇待产包 11件套", "199.00", 10, "入院必备，一包搞定"),
        ("可优比 可折叠婴儿餐椅", "259.00", 8, "五档调节，免安装"),
        ("兔头妈妈 婴儿润肤乳 200ml", "79.00", 40, "温和保湿，宝宝可用"),
        ("小白熊 恒温暖奶器", "149.00", 12, "精准控温，解冻消毒"),
        ("巴拉巴拉 儿童纯棉睡衣套装", "129.00", 25, "A类纯棉，亲肤柔软"),
    ]),
    "2": ("化妆用品", [
        ("珀莱雅 双抗精华 30ml", "329.00", 10, "抗氧抗糖，提亮肤色"),
        ("百雀羚 水能量保湿水乳套装", "199.00", 20, "深层补水，清爽不黏"),
        ("自然堂 冰肌水 160ml", "130.00", 30, "雪域植萃，补水舒缓"),
        ("完美日记 小细跟口红 3.5g", "69.90", 50, "丝绒质地，显色持久"),
        ("薇诺娜 舒敏保湿特护霜 50g", "268.00", 8, "敏感肌适用，修护屏障"),
        ("欧莱雅 男士控油洁面 100ml", "59.90", 45, "火山岩成分，清爽控油"),
        ("花西子 空气蜜粉 8g", "149.00", 15, "细腻定妆，控油持久"),
        ("韩束 红蛮腰 水乳精华套装", "399.00", 5, "紧致弹润，全套护理"),
        ("相宜本草 四倍蚕丝面膜 10片", "89.00", 35, "蚕丝膜布，服帖补水"),
        ("玉泽 皮肤屏障修护身体乳 280ml", "118.00", 18, "神经酰胺，长效滋润"),
    ]),
    "4": ("百货超市", [
        ("金龙鱼 东北大米 5kg", "49.90", 100, "新米当季，粒粒饱满"),
        ("三只松鼠 每日坚果 750g/30袋", "129.00", 40, "六种坚果果干，独立小包"),
        ("维达 超韧抽纸 3层120抽×24包", "69.90", 60, "原生木浆，湿水不易破"),
        ("蓝月亮 深层洁净洗衣液 3kg", "59.90", 50, "低泡易漂，持久留香"),
        ("伊利 金典纯牛奶 250ml×12盒", "65.00", 80, "3.6g乳蛋白，原生高钙"),
        ("农夫山泉 饮用天然水 550ml×24瓶", "29.90", 120, "天然水源，弱碱性"),
        ("舒肤佳 纯白清香沐浴露 1L", "49.90", 70, "温和洁净，持久清香"),
        ("云南白药 牙膏 留兰香型 180g", "39.90", 90, "清新口气，呵护牙龈"),
        ("良品铺子 猪肉脯 200g", "35.90", 55, "靖江风味，独立包装"),
        ("立白 洗洁精 1.5kg×2瓶", "29.90", 65, "食品级，不伤手"),
        ("洁柔 厨房用纸 4卷", "19.90", 85, "吸油吸水，加厚耐用"),
    ]),
}

# One product of each category counts as applied for by the signed-in account
# from the start, so a fetch shows the clearing step at work.
APPLIED_AT_START = {"3": 4, "1": 2, "2": 6, "4": 9}

CATEGORY_PATH = re.compile(
    r"^/mtp-web/api/index/batchCategoryProductBriefInfoByPageList/"
    r"getFreeTabData-1-10([0-9])--1-1000\.jsonp$")
PICTURE_PATH = re.compile(r"^/demo/pic/([0-9]+)\.png$")

# One colour per category for the pictures.
COLOURS = {"3": (52, 120, 200), "1": (236, 130, 160), "2": (170, 90, 200), "4": (70, 170, 90)}

STYLE = """<style>
body { font-family: sans-serif; margin: 24px; background: #f5f5f5; color: #333; }
.box { background: #fff; border: 1px solid #ddd; padding: 16px 24px; max-width: 460px; }
h1 { font-size: 20px; color: #f60; }
.note { color: #888; font-size: 13px; }
a, button { display: inline-block; margin: 8px 8px 0 0; padding: 8px 18px; background: #f60;
  color: #fff; border: 0; cursor: pointer; text-decoration: none; }
a.house_shop { background: #999; }
input { display: block; margin: 6px 0 10px; padding: 6px; width: 240px; }
#done { color: #090; font-weight: bold; }
</style>"""


def page(title, body, head=""):
    return ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%s</title>%s%s</head>"
            "<body><div class=\"box\">%s</div></body></html>\n"
            % (html.escape(title), STYLE, head, body)).encode("utf-8")


def product_id(code, index):
    return 100000000 + int(code) * 1000 + index + 1


def png(width, height, pixel):
    """A PNG of width x height RGB pixels, pixel(x, y) giving each."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def picture(code, index):
    """A 240 x 240 picture: the category's colour fading down, a light disc
    whose size and place differ from product to product."""
    size = 240
    red, green, blue = COLOURS[code]
    cx = 70 + (index * 37) % 100
    cy = 80 + (index * 53) % 80
    radius = 40 + (index * 11) % 30

    def pixel(x, y):
        fade = 0.55 + 0.45 * (1 - y / size)
        if (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius:
            return (255, 250, 235)
        return (int(red * fade), int(green * fade), int(blue * fade))

    return png(size, size, pixel)


class Demo:
    def __init__(self, click_script):
        """click_script: the script of the fake store's pages that reports
        each click of an element to /__click (function report(el))."""
        self.click_script = click_script
        self.lock = threading.Lock()
        self.applied = {product_id(code, index) for code, index in APPLIED_AT_START.items()}
        self.pictures = {}
        self.products = {}
        for code, (_, items) in CATEGORIES.items():
            for index, item in enumerate(items):
                self.products[product_id(code, index)] = (code, index) + item

    def answer(self, handler, path, query):
        """Answers the demo's own targets; False for anything else."""
        signed_in = ("%s=%s" % (SESSION_COOKIE, SESSION_VALUE)) in (handler.headers.get("Cookie") or "")
        html_type = {"Content-Type": "text/html; charset=utf-8"}
        match = CATEGORY_PATH.match(path)
        if match and match.group(1) in CATEGORIES:
            body = self.category(match.group(1), handler.headers.get("Host") or "", signed_in)
            handler.send(200, body, {"Content-Type": "application/javascript; charset=utf-8"})
        elif PICTURE_PATH.match(path):
            picture_bytes = self.picture(int(PICTURE_PATH.match(path).group(1)))
            if picture_bytes is None:
                return False
            handler.send(200, picture_bytes, {"Content-Type": "image/png"})
        elif path == "/ids/login":
            handler.send(200, SIGN_IN, html_type)
        elif path == "/ids/dologin":
            handler.send(302, b"", {"Location": "/ids/welcome"},
                         ["%s=%s; Path=/" % (SESSION_COOKIE, SESSION_VALUE),
                          "custno=7000123456; Path=/", "nick=%E6%BC%94%E7%A4%BA; Path=/"])
        elif path in ("/ids/welcome", "/"):
            handler.send(200, WELCOME, html_type, ["seen=1; Path=/"])
        elif path == "/order/orderList.do":
            handler.send(200, self.orders() if signed_in else ORDERS_SIGNED_OUT, html_type)
        elif path == "/sy_content.html":
            handler.send(200, self.trial_page(query, False), html_type)
        elif path == "/order_confirm.html":
            handler.send(200, self.trial_page(query, True), html_type)
        elif path == "/__click":
            self.clicked(query)
            handler.send(204, b"", {})
        else:
            return False
        return True

    def category(self, code, host, signed_in):
        items = []
        _, products = CATEGORIES[code]
        for index, (name, price, copies, point) in enumerate(products):
            pid = product_id(code, index)
            with self.lock:
                applied = signed_in and pid in self.applied
            items.append({
                "applyId": 880000 + index if applied else 0,
                "productName": name,
                "refPrice": price,
                "totalCopyNumSum": copies,
                "sellPoint": point,
                "productImg400": "//%s/demo/pic/%d.png" % (host, pid),
                "productId": pid,
                "activityId": 5000 + int(code),
            })
        data = {"code": "1", "data": {"productBriefInfoDTOList": items}}
        return ("getFreeTabData(%s)" % json.dumps(data, ensure_ascii=False)).encode("utf-8")

    def picture(self, pid):
        if pid not in self.products:
            return None
        with self.lock:
            if pid not in self.pictures:
                code, index = self.products[pid][:2]
                self.pictures[pid] = picture(code, index)
            return self.pictures[pid]

    def product_of(self, query):
        try:
            pid = int(urllib.parse.parse_qs(query).get("productId", [""])[0])
        except ValueError:
            return None, None
        return pid, self.products.get(pid)

    def trial_page(self, query, confirm):
        pid, product = self.product_of(query)
        if product is None:
            return page("试用", "<h1>没有这个试用商品</h1>")
        name, price, copies, point = product[2:]
        head = self.click_script
        picture_tag = "<img src=\"/demo/pic/%d.png\" width=\"120\" height=\"120\">" % pid
        text = "<h1>%s</h1>%s<p>价格 ¥%s · 共 %d 份 · %s</p>" % (
            html.escape(name), picture_tag, price, copies, html.escape(point))
        if not confirm:
            text += ("<a class=\"house_shop\" onclick=\"report(this); return false;\">关注店铺</a>"
                     "<a class=\"applyIt bottomApply\" onclick=\"report(this).then(function () {"
                     " location.href = '/order_confirm.html' + location.search; });"
                     " return false;\">申请试用</a>")
        else:
            text += ("<p>请确认试用申请：</p>"
                     "<a class=\"fixed_order_submit\" onclick=\"report(this).then(function () {"
                     " document.getElementById('done').textContent = '申请成功！'; });"
                     " return false;\">提交申请</a><p id=\"done\"></p>")
        text += "<p class=\"note\">演示商城：申请只记在这个演示商城里。</p>"
        return page("免费试用", text, head)

    def clicked(self, query):
        fields = urllib.parse.parse_qs(query)
        if fields.get("cls") != ["fixed_order_submit"]:
            return
        page_target = fields.get("page", [""])[0]
        pid, product = self.product_of(page_target.split("?", 1)[1] if "?" in page_target else "")
        if product is not None:
            with self.lock:
                self.applied.add(pid)

    def orders(self):
        with self.lock:
            applied = sorted(self.applied)
        rows = "".join("<li>%s</li>" % html.escape(self.products[pid][2])
                       for pid in applied if pid in self.products)
        return page("我的订单", "<h1>我的试用申请</h1><ul>%s</ul>" % rows)


SIGN_IN = page("登录", """<h1>登录演示商城</h1>
<form method="post" action="/ids/dologin">
用户名<input name="user" value="">
密码<input name="password" type="password" value="">
<button id="submit" type="submit">登录</button>
</form>
<p class="note">这是 Varnick 的演示商城，运行在本机 127.0.0.1 上，不会连接苏宁。
任意用户名和密码都能登录。</p>""")

WELCOME = page("欢迎", """<h1>登录成功</h1>
<p>接下来：点击「更新cookie」保存登录状态，「检测cookie」查看它是否有效；
勾选商品分类后点击「获取列表」。</p>
<p class="note">演示商城：商品、图片和申请都是演示数据。</p>""",
               "<script>document.cookie = \"js_cookie=hello; path=/\";</script>")

ORDERS_SIGNED_OUT = page("登录", """<h1>请登录</h1>
<p>用户名、密码和验证码</p>""")
