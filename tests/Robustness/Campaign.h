// The case loop every input family shares: its valid inputs, then the
// failing inputs kept from earlier runs, then a stream of damaged inputs,
// each handed to the family's reader in this process. A crash, a case that
// runs past its time bound, memory past its bound or a heap left broken ends
// the program with a line naming the family and the seed; a C++ exception out of a reader, or
// memory that keeps growing from case to case, fails the test.
//
// The environment sets the run (the defaults are the short CI run):
//   VELLUMAR_ROBUSTNESS_CASES      damaged inputs a family (300)
//   VELLUMAR_ROBUSTNESS_FIRST_SEED the first seed (1)
//   VELLUMAR_ROBUSTNESS_FAILURES   a folder: failing inputs are written to
//                                  <folder>/<family>/seed-<seed>.bin
//   VELLUMAR_ROBUSTNESS_CASE_SECONDS the time bound of one case (the family's)
//   VELLUMAR_ROBUSTNESS_MEMORY_MB  the bound of the process's memory (1536)
//   VELLUMAR_ROBUSTNESS_ONLY_SEED  runs that one seed (to look at a failure),
//                                  its input copied to
//                                  VELLUMAR_ROBUSTNESS_WRITE_CASE when set
//   VELLUMAR_ROBUSTNESS_INPUT_FILE runs that one file
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Mutator.h"

namespace Robustness
{
struct InputFamily
{
    std::string strName; // also the folder of its inputs and kept failures
    InputKind kind;
    // Reads one input as the program does; whatever it returns is fine.
    std::function<void(const std::string&)> read;
    // The time bound of one case unless the environment sets one: a family
    // whose library is slow on some damage (but ends) gets a longer one.
    int nCaseSeconds = 60;
    // Makes the damaged input of a seed from a valid one in place of the
    // byte damage, for families whose reader needs well-formed input to
    // get far.
    std::function<std::string(const std::string&, uint64_t)> generate;
};

// The files of a folder, whole, in the order of their names; none when the
// folder is missing.
std::vector<std::string> ReadFolder(const std::string& strFolder);
// The valid inputs the build gathered for the family (inputs/<family>).
std::vector<std::string> ValidInputs(const std::string& strFamily);
std::string ReadWholeFile(const std::string& strPath);
bool WriteWholeFile(const std::string& strPath, const std::string& strData);

// The damaged input of a seed: which valid input and which damage both
// follow from the seed and the family's name.
std::string CaseInput(const InputFamily& family, const std::vector<std::string>& valid, uint64_t nSeed);

void RunCampaign(const InputFamily& family);

// A copy of the bytes that ends where readable memory ends: a reader that
// reads one byte past the input faults at once instead of reading
// whatever lies behind it.
class GuardedBytes
{
public:
    explicit GuardedBytes(const std::string& strData);
    ~GuardedBytes();
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    const uint8_t* Data() const { return m_pData; }
    uint32_t Size() const { return m_nSize; }

private:
    void* m_pBase;
    const uint8_t* m_pData;
    uint32_t m_nSize;
};

// The family's own folder of case files (cases/<family>.<process id>), made
// when missing.
std::string CaseFolder(const std::string& strFamily);
} // namespace Robustness
