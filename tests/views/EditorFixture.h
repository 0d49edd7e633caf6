#pragma once

// The SQL editor shown offscreen with the focus, for the editor tests.

#include "views/SqlEditor.h"

#include <QTest>
#include <gtest/gtest.h>

namespace editortest {

class ShownEditorTest : public ::testing::Test {
protected:
    ShownEditorTest()
    {
        editor.resize(640, 400);
        editor.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&editor));
        editor.setFocus();
    }

    long send(unsigned int message, unsigned long wParam = 0, long lParam = 0)
    {
        return editor.SendScintilla(message, wParam, lParam);
    }
    long length() { return send(QsciScintillaBase::SCI_GETLENGTH); }

    views::SqlEditor editor;
};

} // namespace editortest
