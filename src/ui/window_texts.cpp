/*
 * Keeps the setup window's wording in two constant tables, one per language, and maps language
 * codes and list selections onto them. A selection index becomes a code in LanguageForSelection,
 * and TextsFor turns a code into a table through IsRussian. English is the fallback at both steps,
 * so an unknown code or a missing selection still yields a full set of texts.
 */
#include "ui/window_texts.h"

namespace vidlark {
namespace {

// Designated initializers must follow the order of the fields in WindowTexts. A field left out
// here would compile as a null pointer, so a new text has to be added to both tables.
constexpr WindowTexts English{
    .languageTitle = L"Select language",
    .setupTitle = L"Vidlark Setup",
    .installerLanguage = L"Installer language",
    .continueButton = L"Continue",
    .closeButton = L"Close",
    .installationFolder = L"Installation folder",
    .browseButton = L"Browse...",
    .desktopShortcut = L"Desktop shortcut",
    .startMenuShortcut = L"Start menu shortcut",
    .installButton = L"Install",
    .repairButton = L"Repair",
    .uninstallButton = L"Uninstall",
    .preparing = L"Preparing setup...",
    .retryButton = L"Retry",
    .finishButton = L"Finish",
    .done = L"Done.",
    .openExtensionFolder = L"Open extension folder",
    .launchApplication = L"Launch Vidlark",
    .launchFailed = L"Vidlark could not be started.",
    .extensionInstructions =
        L"Vidlark extension for Google Chrome\r\n"
        L"\r\n"
        L"Open chrome://extensions and enable Developer mode.\r\n"
        L"\r\n"
        L"First installation:\r\n"
        L"Click Load unpacked and select the extension folder below.\r\n"
        L"\r\n"
        L"Already installed? The extension needs to be reloaded too:\r\n"
        L"Click the circular Reload arrow on the Vidlark card.\r\n"
        L"Then refresh any open video pages.",
    .backButton = L"Back",
};

// The instructions break their lines by hand at other places than the English ones, so the two
// texts differ in line count.
constexpr WindowTexts Russian{
    .languageTitle = L"Выбор языка",
    .setupTitle = L"Vidlark Setup",
    .installerLanguage = L"Язык установщика",
    .continueButton = L"Продолжить",
    .closeButton = L"Закрыть",
    .installationFolder = L"Папка установки",
    .browseButton = L"Обзор...",
    .desktopShortcut = L"Ярлык на рабочем столе",
    .startMenuShortcut = L"Ярлык в меню Пуск",
    .installButton = L"Установить",
    .repairButton = L"Восстановить",
    .uninstallButton = L"Удалить",
    .preparing = L"Подготовка установки...",
    .retryButton = L"Повторить",
    .finishButton = L"Готово",
    .done = L"Готово.",
    .openExtensionFolder = L"Открыть папку расширения",
    .launchApplication = L"Запустить Vidlark",
    .launchFailed = L"Не удалось запустить Vidlark.",
    .extensionInstructions =
        L"Расширение Vidlark для Google Chrome\r\n"
        L"\r\n"
        L"Откройте chrome://extensions и включите «Режим разработчика».\r\n"
        L"\r\n"
        L"Первая установка:\r\n"
        L"Нажмите «Загрузить распакованное расширение»\r\n"
        L"и выберите папку extension, указанную ниже.\r\n"
        L"\r\n"
        L"Расширение уже установлено? Его тоже нужно обновить:\r\n"
        L"Нажмите значок круглой стрелки «Перезагрузить» на карточке\r\n"
        L"Vidlark. Затем обновите открытые страницы с видео.",
    .backButton = L"Назад",
};

}  // namespace

bool IsRussian(const std::wstring& language)
{
    return language == L"ru";
}

// The reference is to a constant that lives as long as the program, so callers may keep it and its
// pointers without copying.
const WindowTexts& TextsFor(const std::wstring& language)
{
    return IsRussian(language) ? Russian : English;
}

// The codes must stay the ones IsRussian compares with: index 1 gives "ru" and the Russian table,
// while LB_ERR (-1) gives "en" and the English one.
const wchar_t* LanguageForSelection(long long selection)
{
    return selection == 1 ? L"ru" : L"en";
}

}  // namespace vidlark
