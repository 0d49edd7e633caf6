/*
 * Checks loading a shared library and looking up its functions, with the system's math library as
 * the one that is there.
 */
#include "platform/SharedLibrary.h"

#include <gtest/gtest.h>

namespace {

TEST(SharedLibrary, ResolvesAnExportedFunction)
{
    platform::SharedLibrary libm("libm.so.6");
    ASSERT_TRUE(libm.load()) << libm.errorText();
    auto cosine = libm.resolve<double (*)(double)>("cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    // An unknown name in a loaded library gives null and not an error.
    EXPECT_EQ(libm.symbol("no_such_function_here"), nullptr);
}

TEST(SharedLibrary, MissingLibraryFailsWithReasonAndResolvesNothing)
{
    platform::SharedLibrary missing("libquarvel-does-not-exist.so.1");
    EXPECT_FALSE(missing.load());
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_NE(missing.errorText().find("libquarvel-does-not-exist"), std::string::npos);
    EXPECT_EQ(missing.symbol("cos"), nullptr);
    // Unloading what was never loaded counts as success, so callers need not check first.
    EXPECT_TRUE(missing.unload());
}

TEST(SharedLibrary, MoveKeepsTheHandle)
{
    platform::SharedLibrary first("libm.so.6");
    ASSERT_TRUE(first.load());
    // The loaded library passes to second, which must still resolve functions.
    platform::SharedLibrary second = std::move(first);
    EXPECT_TRUE(second.isLoaded());
    EXPECT_NE(second.symbol("sin"), nullptr);
}

} // namespace
