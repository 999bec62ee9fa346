/*
 * Turns a refused folder into one sentence in English or Russian. The fault picks a template from
 * the language's table, and Fill puts the refusal's own values in place of the names in braces. A
 * lack of space bypasses the tables, since its sentence with the byte figures is built elsewhere.
 * Both tables are constant, so nothing is kept between calls.
 */
#include "ui/folder_refusal_text.h"

#include "base/path_text.h"
#include "install/space_rules.h"
#include "ui/window_texts.h"

#include <string_view>

namespace vidlark {
namespace {

// One sentence per fault; "{subject}" is the part at fault, "{example}" a
// folder on the refused root, "{limit}" the counted limit.
struct RefusalTexts {
    // English and Russian name these fields in their initialisers, which C++ accepts only in the
    // order declared here. A field left out there would be a null pointer, and Fill cannot take
    // one as its sentence, so a new field needs a text in both tables.
    const wchar_t* blank;
    const wchar_t* forbiddenCharacters;
    const wchar_t* reservedName;
    const wchar_t* notFullPath;
    const wchar_t* driveRoot;
    const wchar_t* tooLong;
    const wchar_t* noSuchDrive;
    const wchar_t* unreachableShare;
    const wchar_t* fileInTheWay;
    const wchar_t* foreignFile;
    // A function rather than a text, because the form of the noun depends on the number and the
    // rule differs between the languages.
    std::wstring (*countCharacters)(std::size_t count);
};

std::wstring EnglishCharacters(std::size_t count)
{
    return std::to_wstring(count) + (count == 1 ? L" character" : L" characters");
}

// Russian puts the counted noun after "не более" in the genitive: singular
// after 1, 21, 101 (but not 11, 111), plural after every other number.
std::wstring RussianCharacters(std::size_t count)
{
    // The last digit decides, except after a number ending in 11: 21 gives 1 and 21, so singular;
    // 111 gives 1 and 11, so plural. Zero is plural too.
    const bool singular = count % 10 == 1 && count % 100 != 11;
    return std::to_wstring(count) + (singular ? L" символа" : L" символов");
}

constexpr RefusalTexts English{
    .blank = L"Type the folder to install Vidlark into.",
    .forbiddenCharacters =
        L"The name \"{subject}\" holds characters that Windows does not allow in names: < > : \" | ? *",
    .reservedName = L"\"{subject}\" is a name that Windows reserves for a device. Choose another name for the folder.",
    .notFullPath = L"\"{subject}\" is not a full path. Type one that starts with a drive, such as C:\\Apps\\Vidlark.",
    .driveRoot = L"Vidlark cannot be installed into the root of a drive ({subject}). Choose a folder on it, such as "
                 L"{example}.",
    .tooLong = L"The folder path is too long: use at most {limit}.",
    .noSuchDrive = L"There is no drive {subject} on this computer.",
    .unreachableShare = L"The network share {subject} cannot be reached.",
    .fileInTheWay = L"\"{subject}\" is a file, not a folder.",
    .foreignFile = L"The folder already holds \"{subject}\", a file that Vidlark did not install. Choose another "
                   L"folder or move that file away.",
    .countCharacters = EnglishCharacters,
};

constexpr RefusalTexts Russian{
    .blank = L"Укажите папку, в которую нужно установить Vidlark.",
    .forbiddenCharacters = L"Имя «{subject}» содержит символы, запрещённые в именах Windows: < > : \" | ? *",
    .reservedName = L"Имя «{subject}» Windows резервирует для устройства. Выберите для папки другое имя.",
    .notFullPath = L"«{subject}» — не полный путь. Укажите путь, который начинается с буквы диска, например "
                   L"C:\\Apps\\Vidlark.",
    .driveRoot = L"Vidlark нельзя установить в корень диска ({subject}). Выберите папку на этом диске, например "
                 L"{example}.",
    .tooLong = L"Путь к папке слишком длинный: допустимо не более {limit}.",
    .noSuchDrive = L"Диска {subject} на этом компьютере нет.",
    .unreachableShare = L"Сетевая папка {subject} недоступна.",
    .fileInTheWay = L"«{subject}» — это файл, а не папка.",
    .foreignFile = L"В папке уже есть файл «{subject}», который Vidlark не устанавливал. Выберите другую папку или "
                   L"уберите из неё этот файл.",
    .countCharacters = RussianCharacters,
};

// Has no default label, so that a compiler can warn when a new fault has no case here. The texts
// are literals, so the returned pointer stays valid for the whole run.
const wchar_t* SentenceFor(const RefusalTexts& texts, FolderFault fault)
{
    switch (fault) {
    case FolderFault::Blank:
        return texts.blank;
    case FolderFault::ForbiddenCharacters:
        return texts.forbiddenCharacters;
    case FolderFault::ReservedName:
        return texts.reservedName;
    case FolderFault::NotFullPath:
        return texts.notFullPath;
    case FolderFault::DriveRoot:
        return texts.driveRoot;
    case FolderFault::TooLong:
        return texts.tooLong;
    case FolderFault::NoSuchDrive:
        return texts.noSuchDrive;
    case FolderFault::UnreachableShare:
        return texts.unreachableShare;
    case FolderFault::FileInTheWay:
        return texts.fileInTheWay;
    case FolderFault::ForeignFile:
        return texts.foreignFile;
    case FolderFault::NotEnoughSpace:
        break;  // the run's own sentence, with its figures (RefusalSentence)
    }
    // Reached for NotEnoughSpace or a value outside the enumeration. The result is an empty string
    // and not null, because Fill builds a view from it.
    return L"";
}

// Replaced once each, left to right, so that a subject holding "{limit}"
// stays as it was typed.
std::wstring Fill(std::wstring_view sentence, const RefusalTexts& texts, const FolderRefusal& refusal)
{
    std::wstring filled;
    while (!sentence.empty()) {
        const size_t open = sentence.find(L'{');
        // When no opening brace is left, the search starts at npos and finds nothing either, so
        // both tests below hold without a separate check.
        const size_t close = sentence.find(L'}', open);
        // Without a complete pair of braces the rest is plain text: it is copied whole and the
        // loop ends.
        if (open == std::wstring_view::npos || close == std::wstring_view::npos) {
            filled += sentence;
            break;
        }
        filled += sentence.substr(0, open);
        const std::wstring_view name = sentence.substr(open + 1, close - open - 1);
        if (name == L"subject") {
            filled += refusal.subject;
        } else if (name == L"example") {
            // Only the drive root sentence uses this; its subject is the root itself, so joining a
            // folder name to it gives a path the user could type.
            filled += JoinPath(refusal.subject, L"Vidlark");
        } else if (name == L"limit") {
            filled += texts.countCharacters(refusal.limit);
        } else {
            // An unknown name is kept with its braces, so a misspelt placeholder shows up in the
            // sentence instead of vanishing.
            filled += sentence.substr(open, close - open + 1);
        }
        // Drops the template up to and including the closing brace. Inserted values go only into
        // the output and are not searched again, and each round shortens the template, so the loop
        // ends.
        sentence.remove_prefix(close + 1);
    }
    return filled;
}

}  // namespace

std::wstring RefusalSentence(const FolderRefusal& refusal, const std::wstring& language)
{
    // The same words as a silent run's refusal, in the page's language.
    if (refusal.fault == FolderFault::NotEnoughSpace) {
        // Has to be handled before the tables are used, as SentenceFor has only an empty text for
        // this fault.
        return NotEnoughSpaceSentence(refusal.subject, refusal.neededBytes, refusal.freeBytes,
                                      IsRussian(language) ? L"ru" : L"en");
    }
    // Any language that IsRussian does not accept gets the English texts.
    const RefusalTexts& texts = IsRussian(language) ? Russian : English;
    return Fill(SentenceFor(texts, refusal.fault), texts, refusal);
}

}  // namespace vidlark
