// Ids of the export dialog template and its controls, and where each lies, in dialog units.
#pragma once

#define IDD_EXPORT 1001
#define IDC_DICTIONARY_LABEL 1002
#define IDC_DICTIONARY_LIST 1003
#define IDC_TO_WINDOW 1007
#define IDC_TO_FILE 1008
#define IDC_TARGET_LIST 1009
#define IDC_FILE_NAME 1010
#define IDC_STRIP_TAGS 1011

// x, y, width, height: the dialog's own, then each control's. The image test reads them here too.
#define RECT_EXPORT 0, 0, 263, 77
#define RECT_DICTIONARY_LABEL 33, 7, 103, 11
#define RECT_DICTIONARY_LIST 143, 5, 112, 100
#define RECT_TO_WINDOW 5, 58, 49, 13
#define RECT_TO_FILE 5, 39, 49, 13
#define RECT_TARGET_LIST 55, 58, 79, 100
#define RECT_FILE_NAME 55, 39, 199, 14
#define RECT_CANCEL 143, 58, 53, 15
#define RECT_OK 203, 58, 53, 15
#define RECT_STRIP_TAGS 56, 23, 197, 11

// The predefined window classes as the atoms a dialog template stores for them; a class given
// by name would be stored as a string instead.
#define CLASS_BUTTON 0x0080
#define CLASS_EDIT 0x0081
#define CLASS_STATIC 0x0082
#define CLASS_COMBOBOX 0x0085
