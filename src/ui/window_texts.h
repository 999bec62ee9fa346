#pragma once

#include <string>

namespace vidlark {

// Every text the setup window shows, in one language.
struct WindowTexts {
    const wchar_t* languageTitle;
    const wchar_t* setupTitle;
    const wchar_t* installerLanguage;
    const wchar_t* continueButton;
    const wchar_t* closeButton;
    const wchar_t* installationFolder;
    const wchar_t* browseButton;
    const wchar_t* desktopShortcut;
    const wchar_t* startMenuShortcut;
    const wchar_t* installButton;
    const wchar_t* repairButton;
    const wchar_t* uninstallButton;
    const wchar_t* preparing;
    const wchar_t* retryButton;
    const wchar_t* finishButton;
    const wchar_t* done;
    const wchar_t* openExtensionFolder;
    const wchar_t* launchApplication;
    const wchar_t* launchFailed;
    const wchar_t* extensionInstructions;
    const wchar_t* backButton;
};

// Exactly "ru" means Russian; anything else, "RU" included, English.
bool IsRussian(const std::wstring& language);

// The texts of options.language (no overload on bool: a literal would pick it).
const WindowTexts& TextsFor(const std::wstring& language);

// The language list's items, index 0 and 1.
inline constexpr const wchar_t* EnglishItem = L"English";
inline constexpr const wchar_t* RussianItem = L"Русский";

// The language a list selection picks: index 1 is Russian, anything else
// (LB_ERR when nothing is selected included) English.
const wchar_t* LanguageForSelection(long long selection);

}  // namespace vidlark
