# Settings of the crash-report mail. Only a release build mails the maker's
# support mailbox through its mail exchanger; every other build mails a server
# on this machine ("localhost"), so that no test reaches the maker.
option(VELLUMAR_CRASH_MAIL_TO_MAKER "Send crash reports to the maker's mail exchanger (release builds)" OFF)
set(VELLUMAR_CRASH_MAIL_MAKER_HOST "mx.corvanta.com" CACHE STRING "The mail exchanger of the support mailbox's domain")
set(VELLUMAR_CRASH_MAIL_RECIPIENT "crashreports@corvanta.com" CACHE STRING "The support mailbox that receives crash reports")
set(VELLUMAR_CRASH_MAIL_SENDER_NAME "Vellumar 3D Screensaver" CACHE STRING "The display name crash reports come from")
set(VELLUMAR_CRASH_MAIL_SENDER_ADDRESS "screensaver@corvanta.com" CACHE STRING "The address crash reports come from")
set(VELLUMAR_CRASH_MAIL_PORT "25" CACHE STRING "The SMTP port of the mail exchanger")
if(VELLUMAR_CRASH_MAIL_TO_MAKER)
  set(VELLUMAR_CRASH_MAIL_HOST "${VELLUMAR_CRASH_MAIL_MAKER_HOST}")
else()
  set(VELLUMAR_CRASH_MAIL_HOST "localhost")
endif()

# vellumar_crash_mail_settings(<source file>): the definitions that CrashReportSettings.cpp reads.
function(vellumar_crash_mail_settings source)
  set_property(SOURCE "${source}" APPEND PROPERTY COMPILE_DEFINITIONS
    VELLUMAR_CRASH_MAIL_HOST="${VELLUMAR_CRASH_MAIL_HOST}"
    VELLUMAR_CRASH_MAIL_PORT="${VELLUMAR_CRASH_MAIL_PORT}"
    VELLUMAR_CRASH_MAIL_RECIPIENT="${VELLUMAR_CRASH_MAIL_RECIPIENT}"
    VELLUMAR_CRASH_MAIL_SENDER_NAME="${VELLUMAR_CRASH_MAIL_SENDER_NAME}"
    VELLUMAR_CRASH_MAIL_SENDER_ADDRESS="${VELLUMAR_CRASH_MAIL_SENDER_ADDRESS}")
endfunction()
