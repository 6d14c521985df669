// Whether Windows' shell started this process, as it does at logon for the
// programs of the Run key.
#pragma once

bool IsStartedByExplorer();
