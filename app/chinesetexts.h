#pragma once

// Qt's own texts in Chinese like the rest of the program, whatever the
// system's language: standard buttons and edit menus (Qt's translation,
// qttranslations5-l10n), and the web engine's pages and menu.
namespace ChineseTexts {

// Once the application object exists, before any box or web page.
void install();

} // namespace ChineseTexts
