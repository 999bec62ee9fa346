#include "ui/window_texts.h"

namespace vidlark {
namespace {

constexpr WindowTexts English{
    L"Select language",
    L"Vidlark Setup",
    L"Installer language",
    L"Continue",
    L"Close",
    L"Installation folder",
    L"Browse...",
    L"Desktop shortcut",
    L"Start menu shortcut",
    L"Install",
    L"Repair",
    L"Uninstall",
    L"Preparing setup...",
    L"Retry",
    L"Finish",
    L"Done.",
    L"Open extension folder",
    L"Launch Vidlark",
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
    L"Back",
};

constexpr WindowTexts Russian{
    L"Выбор языка",
    L"Vidlark Setup",
    L"Язык установщика",
    L"Продолжить",
    L"Закрыть",
    L"Папка установки",
    L"Обзор...",
    L"Ярлык на рабочем столе",
    L"Ярлык в меню Пуск",
    L"Установить",
    L"Восстановить",
    L"Удалить",
    L"Подготовка установки...",
    L"Повторить",
    L"Готово",
    L"Готово.",
    L"Открыть папку расширения",
    L"Запустить Vidlark",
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
    L"Назад",
};

}  // namespace

bool IsRussian(const std::wstring& language)
{
    return language == L"ru";
}

const WindowTexts& TextsFor(const std::wstring& language)
{
    return IsRussian(language) ? Russian : English;
}

const wchar_t* LanguageForSelection(long long selection)
{
    return selection == 1 ? L"ru" : L"en";
}

}  // namespace vidlark
