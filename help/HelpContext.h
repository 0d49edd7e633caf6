/* Context numbers of the help topics. The program asks for a topic by its number; the table in
   src/help/HelpTopics.cpp names the page each number opens. The file keeps the #define form a
   help project's [MAP] section reads. */
#pragma once

#define IDH_MENUS 0 /* what F1 in an open menu asks for */
#define IDH_WELCOME 1
#define IDH_MAIN_WINDOW 10
#define IDH_CONNECTING 20
#define IDH_SERVER_KINDS 21
#define IDH_ODBC_SOURCES 22
#define IDH_EDITOR 30
#define IDH_QUERIES 40
#define IDH_SCRIPTS 50
#define IDH_HISTORY 60
#define IDH_DETAIL 70
#define IDH_CONFIG 80
#define IDH_SETTINGS 90
#define IDH_SHORTCUTS 100
#define IDH_MESSAGES 110
