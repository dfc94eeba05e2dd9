// MessageBoxW through the dialog service.
#include "service_call.h"

#include <QApplication>

using namespace velm::ui;

// Strings may be null, the owner too; the box itself runs inside the lambda.
int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
    MessageBoxRequest request{hWnd, lpText ? lpText : u"", lpCaption ? lpCaption : u"Error", uType};
    // Stays 0, the failure answer of MessageBoxW, if the service is not called.
    int answer = 0;
    run_service_call(hWnd, [&](DialogService& service) { answer = service.message_box(request); });
    return answer;
}

BOOL WINAPI MessageBeep(UINT) {
    // Beeping needs a QApplication, not just a QCoreApplication.
    if (QCoreApplication::instance() && qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
    return TRUE;
}
