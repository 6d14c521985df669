// Where crash reports go: the maker's support mailbox and its mail exchanger,
// and the sender the mail shows. Set by the build (cmake/CrashReport.cmake):
// only a release build mails the maker; every other build, the tests' too,
// mails a server on this machine.
#pragma once

#include <string>

const char* GetCrashMailRecipient();
const char* GetCrashMailSenderName();
const char* GetCrashMailSenderAddress();
const char* GetCrashMailSubject();
// "smtp://<mail exchanger>:<port>".
std::string GetCrashMailServerUrl();
