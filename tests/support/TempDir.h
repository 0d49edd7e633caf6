#pragma once

#include <string>

namespace testsupport {

/// A fresh folder under the system's temporary folder, removed with everything in it when the
/// object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    /// path() joined with a relative name.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

/// Writes bytes to a file, replacing it; fails the test when it cannot.
void writeFile(const std::string& path, const std::string& bytes);
/// The whole content of a file, or an empty string when it cannot be read.
std::string readFile(const std::string& path);

} // namespace testsupport
