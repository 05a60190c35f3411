#pragma once
// The file-backed registry store.
//
// One tree per root in a folder: ZANDREL_REGISTRY_DIR when set, else
// $XDG_CONFIG_HOME/zandrel/registry (or ~/.config/zandrel/registry). Each key is a
// directory named after its lower-cased, percent-escaped name; its values live in the
// file ".values" of that directory, which is rewritten whole and atomically (temporary
// file, fsync, rename) under an flock of the key's directory, so readers in any
// process see either the old or the new set.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win32::regstore {

struct Value {
    std::string name;   // as first set
    uint32_t type = 0;
    std::string data;   // raw bytes
};

struct KeyValues {
    std::string keyName;  // the key's name as created
    std::vector<Value> values;

    const Value *find(std::string_view name) const;
    // Replaces the value of that name (keeping its place) or appends a new one.
    void set(std::string_view name, uint32_t type, std::string_view data);
};

// The folder of all roots; nothing when neither the setting nor a home is known.
std::optional<std::string> storeFolder();

// Index of a root handle value (0x80000000 + n), or -1.
int rootIndex(uintptr_t handleValue);

// The directory of a key: root folder plus the escaped components.
std::string keyDirectory(const std::string &folder, int root, const std::vector<std::string> &path);

// Splits a sub-key text on '\' and '/', skipping empty components; false for a name
// the store cannot hold (a component longer than 255 bytes once escaped).
bool splitSubKey(const char *subKey, std::vector<std::string> &components);

// Directory names compare lower-cased; the escape keeps them valid file names.
std::string escapeComponent(std::string_view name);

bool keyExists(const std::string &dir);

// Creates the missing directories of a key below its root (the root folder too),
// and the values file of each key that has none, recording its display name; values
// stored meanwhile by other processes creating the same keys are kept. created
// tells whether this call made the key's last directory or one above it. Returns a
// Win32 status.
int32_t createKeyDirs(const std::string &folder, int root, const std::vector<std::string> &path,
                      bool &created);

// The persisted values of a key (empty when it has none or the file is unreadable).
KeyValues loadValues(const std::string &dir);

// Read-modify-write of one value under the key's lock; keyName is recorded when
// the stored values name no key (no values file yet). Returns a Win32 status.
int32_t storeValue(const std::string &dir, std::string_view keyName, std::string_view name, uint32_t type,
                   std::string_view data);

// Serialised form of a key's values, and its parser (bad lines are skipped).
std::string encodeValues(const KeyValues &kv);
KeyValues decodeValues(std::string_view text);

} // namespace win32::regstore
