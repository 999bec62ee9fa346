#pragma once

#include "base/product_identity.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vidlark {

// "<folder>\<prefix>-install.json": who the installation is.
std::wstring InstallManifestPath(const std::wstring& installFolder, const std::wstring& manifestPrefix);

// "<folder>\<prefix>-files.json": which files it put there.
std::wstring FilesManifestPath(const std::wstring& installFolder, const std::wstring& manifestPrefix);

// "<manifest path>.partial": where a manifest is written before it is renamed
// into place, so that a stopped write never leaves a torn one.
std::wstring PartialManifestPath(const std::wstring& manifestPath);

// {"product": <displayName>, "version": <version>} as UTF-8.
nlohmann::json MakeInstallManifest(const ProductIdentity& product);

// The identity an install manifest claims: its "product" string, or "" when the
// key is absent (which then never matches). A root that is not an object, or a
// "product" that is not a string, throws the library's type error.
std::string ManifestProduct(const nlohmann::json& installManifest);

// The version an install manifest records: its "version" string, or "" when
// the key is absent. A "version" that is not a string throws the library's
// type error.
std::string ManifestVersion(const nlohmann::json& installManifest);

// The entries of a files manifest: array elements in order, object member
// values in key order, a lone string as one entry, nothing for null. Anything
// that is not a string throws the library's type error.
std::vector<std::string> FilesManifestEntries(const nlohmann::json& filesManifest);

// Writes the value as two-space indented UTF-8 (no \u escapes, keys in
// ascending order, no final line break) as a new file that takes the name
// from whatever had it (CreateFileAfresh). Throws BootstrapException
// "Could not write <path>"; invalid UTF-8 in the value throws the library's error.
void WriteJsonFile(const std::wstring& path, const nlohmann::json& value);

// Parses one JSON document (a UTF-8 byte order mark is accepted). Throws
// BootstrapException "Installation manifest is missing: <path>" when the file
// cannot be opened, and the library's parse error for anything malformed.
nlohmann::json ReadJsonFile(const std::wstring& path);

}  // namespace vidlark
