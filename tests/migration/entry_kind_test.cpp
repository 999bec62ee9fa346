/*
 * Checks how the migration sorts a directory entry into file, folder, symbolic link or other link
 * from two numbers, its attributes and its reparse tag. No links are created on disk: the table
 * feeds in the combinations directly, including ones a given system may never report.
 */
#include "migration/entry_kind.h"

#include <gtest/gtest.h>

#include <ostream>

namespace vidlark {

// GoogleTest finds this by the namespace of the enum, so it has to stand outside the unnamed
// namespace. Without it a failure would not show the kind by name.
void PrintTo(MigrationEntryKind kind, std::ostream* out)
{
    // Indexed by the enum's value, so the names must keep the order of its enumerators; a new kind
    // needs a name here or the index runs past the end.
    constexpr const char* names[] = {"RegularFile", "Folder", "SymbolicLink", "OtherLink"};
    *out << names[static_cast<int>(kind)];
}

namespace {

TEST(ClassifyMigrationEntry, DecidesFromAttributesAndReparseTag)
{
    constexpr DWORD File = FILE_ATTRIBUTE_ARCHIVE;
    constexpr DWORD Folder = FILE_ATTRIBUTE_DIRECTORY;
    constexpr DWORD Reparse = FILE_ATTRIBUTE_REPARSE_POINT;
    constexpr DWORD Dedup = 0x80000013;  // a file whose data sits behind its reparse point
    struct Case {
        const char* what;
        DWORD attributes;
        DWORD tag;
        MigrationEntryKind expected;
    };
    // The tag counts only when the reparse attribute is set. A symbolic link is recognised by its
    // tag whether it leads to a file or a folder. For the remaining tags the directory attribute
    // decides: a folder is treated as a link, and so is a file with tag 0, but a file with a known
    // foreign tag is still a regular file.
    const Case cases[] = {
        {"plain file", File, 0, MigrationEntryKind::RegularFile},
        {"read-only hidden file", File | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, 0,
         MigrationEntryKind::RegularFile},
        {"plain folder", Folder, 0, MigrationEntryKind::Folder},
        {"tag without the reparse attribute means nothing", Folder, IO_REPARSE_TAG_SYMLINK, MigrationEntryKind::Folder},
        {"symbolic link to a folder", Folder | Reparse, IO_REPARSE_TAG_SYMLINK, MigrationEntryKind::SymbolicLink},
        {"symbolic link to a file", File | Reparse, IO_REPARSE_TAG_SYMLINK, MigrationEntryKind::SymbolicLink},
        {"junction", Folder | Reparse, IO_REPARSE_TAG_MOUNT_POINT, MigrationEntryKind::OtherLink},
        {"folder link of unknown kind (Wine)", Folder | Reparse, 0, MigrationEntryKind::OtherLink},
        {"file link of unknown kind", File | Reparse, 0, MigrationEntryKind::OtherLink},
        {"folder with another tag", Folder | Reparse, Dedup, MigrationEntryKind::OtherLink},
        {"file with data behind its reparse point", File | Reparse, Dedup, MigrationEntryKind::RegularFile},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(ClassifyMigrationEntry(item.attributes, item.tag), item.expected) << item.what;
    }
}

}  // namespace
}  // namespace vidlark
