#pragma once

#include "app/mainwindow.h"
#include "base/worker.h"
#include "catalogue/getproduct.h"
#include "catalogue/productrow.h"
#include "login/cookiemap.h"
#include "settings/formsettings.h"

#include <QMainWindow>

#include <chrono>

class DesktopNotices;
class MyWebEngineView;
class QNetworkCookie;
class QPoint;
struct ApplyTarget;

// The one window of the program: owns the form, the embedded browser, the
// captured cookies, the working list and the single worker slot. Each folder
// defines the handlers of its own subsystem.
class MainWindow : public QMainWindow, public Ui_MainWindow
{
    Q_OBJECT

public:
    MainWindow();

    // app/
    void printf(const QString &text);
    void us_it();
    void about_it();

    // login/
    void my_web();
    void onCookieAdd(const QNetworkCookie &cookie);
    CookieList get_cookie() const;
    void save_cookie();
    void cheek_account();

    // settings/
    void load_settings();
    void save_settings();
    // The form's values as one whole: what config.ini holds and what the
    // product list's filters and sort take.
    FormSettings formSettings() const;
    void showFormSettings(const FormSettings &settings);

    // catalogue/
    QStringList choose_stata() const;
    void show_apply_list();
    void filtrate_apply_list(const ProductRows &item_list);
    void sort_apply_list();
    void display();
    void sort_list();
    void pic();
    void generateMenu(const QPoint &pos);

    // apply/
    void apply(const QString &product_id, const QString &product_title);
    void apply2(const ApplyTarget &target);
    void apply_1();
    void apply_2();
    void apply_4();
    void start_apply();
    void over();

    MyWebEngineView *web = nullptr;
    CookieMap cookies;
    ProductRows filtrated_items;

    WorkerSlot get_thread;
    // The batch's pause between two applications; tests shorten it.
    std::chrono::milliseconds batchPause{10000};
    // The fetch's limits on each category answer; tests shorten them.
    HttpLimits fetchLimits = GetProduct::defaultLimits;

private:
    // False, with a log line, while the worker in the slot still runs.
    bool workerSlotFree();
    // Every change of a form value saves the settings.
    void connectFormSettings();
    // A keystroke that would take a keyword box past its limits is refused.
    void guardKeywordBoxes();
    // Keyboard and screen readers: Tab out of the keyword boxes, F1, names
    // that tell the controls apart, the log read as text.
    void setUpAccess();
    void startApplication(const QString &product_id, const QString &product_title);
    void pageLoaded(bool ok);

    DesktopNotices *m_desktopNotices = nullptr; // long work shown out of sight
    bool m_pageScriptsConnected = false;
    QStringList m_cookieNamesReported; // names of undecodable cookies already logged
    bool m_configRejected = false;     // config.ini not taken up: kept aside before the first save
    bool m_configSaveFailing = false;  // a failed save was logged; said again after a success
};
