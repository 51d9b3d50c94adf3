// Resource, control and command ids of the setup program (resources/svconfig).
#pragma once

// Dialogs, menu, icons, help.
inline constexpr int IDD_SETUP = 102;
// Control ids are looked up per dialog window (WindowFromId takes the dialog). The modem and user
// dialogs below can therefore repeat values used in dialog 102.
inline constexpr int IDD_MODEM = 141;
inline constexpr int IDD_ABOUT = 142;
inline constexpr int IDM_SETUP_MENU = 131;
inline constexpr int ICON_SETUP = 128;
// Icons that SetButtonIconText puts on the user manager's OK, Password, Add and Delete buttons.
inline constexpr int ICON_OK = 2001;
inline constexpr int ICON_CANCEL = 2002;
inline constexpr int ICON_PASSWORD = 2003;
inline constexpr int ICON_ADD = 2004;
inline constexpr int ICON_DELETE = 2005;
inline constexpr int HELP_PANEL_SETUP = 100;

// The menu bar's two submenus, then the commands of the main dialog.
inline constexpr int IDM_OPTIONS = 0x8001;
inline constexpr int IDM_HELP = 0x8002;
inline constexpr int IDM_EXIT = 0x8003;
inline constexpr int IDM_USER_MANAGER = 0x8005;
inline constexpr int IDM_MODEM_SETTINGS = 0x8006;
inline constexpr int IDM_ABOUT = 0x8008;
inline constexpr int IDM_GENERAL_HELP = 0x8009;

// Controls of the main dialog (102).
inline constexpr int ID_DRIVER_GROUP = 1000;
inline constexpr int ID_DRIVER_TREE = 1001;
inline constexpr int ID_PORT_LABEL = 1004;
inline constexpr int ID_BAUD_LABEL = 1006;
inline constexpr int ID_POLL_LABEL = 1007;
inline constexpr int ID_NETWORK_PORT = 1008;
inline constexpr int ID_SETTINGS_GROUP = 1016;
inline constexpr int ID_LANGUAGE = 1017;
inline constexpr int ID_PORT = 1018;
inline constexpr int ID_BAUD = 1019;
inline constexpr int ID_LANGUAGE_LABEL = 1020;
inline constexpr int ID_NETWORK_PORT_LABEL = 1021;
inline constexpr int ID_DATE_FORMAT_LABEL = 1022;
inline constexpr int ID_SYSTEM_ID_LABEL = 1023;
inline constexpr int ID_DATE_FORMAT = 1025;
inline constexpr int ID_POLL_RATE = 1030;
inline constexpr int ID_POLL_TEXT = 1031;
inline constexpr int ID_VARIABLE_GRID = 1033;
// Shares 1034 with ID_MODEM_PORT; the two belong to different dialogs.
inline constexpr int ID_SYSTEM_ID = 1034;

// Controls of the modem dialog (141).
inline constexpr int ID_MODEM_PORT = 1034;
inline constexpr int ID_MODEM_BAUD = 1038;
inline constexpr int ID_MODEM_PARITY = 1040;
inline constexpr int ID_MODEM_PREFIX = 1041;
inline constexpr int ID_MODEM_DATA7 = 1042;
inline constexpr int ID_MODEM_DATA8 = 1043;
inline constexpr int ID_MODEM_INIT = 1044;
inline constexpr int ID_MODEM_STOP1 = 1045;
inline constexpr int ID_MODEM_STOP2 = 1046;
// The modem dialog's Cancel button.
inline constexpr int DID_MODEM_CANCEL = 50;

// The user manager (132) and the user dialog (133).
inline constexpr int IDD_USER_LIST = 132;
inline constexpr int IDD_PASSWORD = 133;
inline constexpr int ID_USER_LIST = 1035;
// CUserListDlg::OnDialogCommand handles all three buttons itself. Delete's value 50, which is also
// the Cancel id of the modem and user dialogs, therefore never reaches the default procedure in
// dialog 132.
inline constexpr int ID_USER_ADD = 52;
inline constexpr int ID_USER_DELETE = 50;
inline constexpr int ID_USER_PASSWORD = 51;
inline constexpr int ID_USER_NAME = 1037;
// These reuse 1038 and 1042 (ID_MODEM_BAUD and ID_MODEM_DATA7) inside dialog 133.
inline constexpr int ID_USER_PASSWORD_FIELD = 1038;
inline constexpr int ID_USER_CONFIRM = 1042;
inline constexpr int DID_PASSWORD_CANCEL = 50;
