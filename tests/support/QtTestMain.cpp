#include "support/TempDir.h"

#include <QApplication>
#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The main window lists the ODBC data sources, and unixODBC creates the user's data-source
    // file when it finds none: tests that name no file get one of their own, not ~/.odbc.ini.
    testsupport::TempDir odbcUserFolder;
    if (!qEnvironmentVariableIsSet("ODBCINI"))
        qputenv("ODBCINI", QByteArray::fromStdString(odbcUserFolder.file("odbc.ini")));
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
