// Libraries opened when first needed.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/shared_library.h"

using vontra::SharedLibrary;

TEST(SharedLibrary, GivesTheFunctionsOfALibraryThatIsThere) {
    const SharedLibrary library("libc.so.6");
    ASSERT_TRUE(library.loaded()) << library.error();
    // The template argument is a function type, so the symbol comes back as a pointer with the
    // signature of strlen and needs no cast.
    auto* length = library.function<decltype(std::strlen)>("strlen");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("Vontra"), 6u);
    EXPECT_EQ(library.function<void()>("no_such_function_here"), nullptr);
}

TEST(SharedLibrary, AMissingLibraryGivesNoFunctionAndSaysWhy) {
    const SharedLibrary library("libvontra-no-such-library.so.9");
    EXPECT_FALSE(library.loaded());
    EXPECT_NE(library.error().find("libvontra-no-such-library.so.9"), std::string::npos) << library.error();
    // strlen exists in the running process, yet a library that failed to load must not find it
    // there.
    EXPECT_EQ(library.function<void()>("strlen"), nullptr);
}
