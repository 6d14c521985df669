// The crash-report mail's addresses and server, from the build's settings.
#include "D3DApplication/CrashHandling/CrashReportSettings.h"

#ifndef VELLUMAR_CRASH_MAIL_HOST
#error "VELLUMAR_CRASH_MAIL_HOST comes from cmake/CrashReport.cmake"
#endif

// The setting must be a string literal, whose storage lasts for the whole run, so callers may keep
// the pointer.
const char* GetCrashMailRecipient()
{
    return VELLUMAR_CRASH_MAIL_RECIPIENT;
}

const char* GetCrashMailSenderName()
{
    return VELLUMAR_CRASH_MAIL_SENDER_NAME;
}

const char* GetCrashMailSenderAddress()
{
    return VELLUMAR_CRASH_MAIL_SENDER_ADDRESS;
}

const char* GetCrashMailSubject()
{
    return "Crash report data";
}

std::string GetCrashMailServerUrl()
{
    return std::string("smtp://") + VELLUMAR_CRASH_MAIL_HOST + ":" + VELLUMAR_CRASH_MAIL_PORT;
}
