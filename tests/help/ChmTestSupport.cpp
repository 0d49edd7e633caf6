/*
 * Loads chmlib and opens help files for the tests, reporting failures with EXPECT, since ASSERT
 * cannot be used in a constructor or a function that returns a value.
 */
#include "ChmTestSupport.h"

#include <gtest/gtest.h>

namespace helptest {

ChmLibrary::ChmLibrary()
    : library_(help::ChmLibraryName)
{
    EXPECT_TRUE(library_.load()) << library_.errorText();
    entries_ = help::ChmEntries::resolve(library_);
    EXPECT_TRUE(entries_.complete());
}

std::unique_ptr<help::ChmFile> ChmLibrary::open(const QString& fileName) const
{
    auto file = help::ChmFile::open(entries_, fileName);
    EXPECT_TRUE(file) << "cannot open " << fileName.toStdString();
    return file;
}

} // namespace helptest
