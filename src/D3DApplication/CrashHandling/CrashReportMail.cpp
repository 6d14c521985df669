// The crash report mail: headers, then (with two or more files) a multipart
// body under a fixed boundary, each file base64 in lines of 72 characters.
// The server is told nothing but the message: no authentication. STARTTLS is
// used whenever the server offers it, with the server's certificate checked;
// a mail exchanger that offers no STARTTLS still gets the mail in plain SMTP.
#include "D3DApplication/CrashHandling/CrashReportMail.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <curl/curl.h>

#include "D3DApplication/CrashHandling/CrashReportSettings.h"

namespace
{
const char kBoundary[] = "cd42448edf10bca4640bc7d6365e1961";
// A multiple of four, so each full line decodes on its own, to 54 bytes.
const size_t kBase64LineLength = 72;
const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kLineEnd[] = "\r\n";
} // namespace

// Packs three bytes into 24 bits and takes them out as four 6-bit indexes. The bytes 4D 61 form
// 4D6100, giving the indexes 19, 22 and 4 and, with one "=" for the absent third byte, "TWE=".
// Empty input gives empty text and never touches the pointer.
std::string Base64Encode(const unsigned char* pBytes, size_t length)
{
    std::string text;
    text.reserve((length + 2) / 3 * 4);
    for (size_t i = 0; i < length; i += 3)
    {
        const size_t n = std::min<size_t>(3, length - i);
        // Missing bytes of the last group count as zero bits; n decides below which places get "="
        // instead of a letter.
        unsigned long group = static_cast<unsigned long>(pBytes[i]) << 16;
        if (n > 1)
            group |= static_cast<unsigned long>(pBytes[i + 1]) << 8;
        if (n > 2)
            group |= pBytes[i + 2];
        text += kBase64Alphabet[(group >> 18) & 63];
        text += kBase64Alphabet[(group >> 12) & 63];
        text += n > 1 ? kBase64Alphabet[(group >> 6) & 63] : '=';
        text += n > 2 ? kBase64Alphabet[group & 63] : '=';
    }
    return text;
}

CrashReportMail::CrashReportMail() : m_pCurl(nullptr), m_nNextLine(0), m_nLineOffset(0), m_bBodyBuilt(false) {}

CrashReportMail::~CrashReportMail()
{
    if (m_pCurl != nullptr)
        curl_easy_cleanup(m_pCurl);
}

// Adds a header line and keeps the bare address, which SendTo needs for the envelope.
void CrashReportMail::SetRecipient(const std::string& address)
{
    m_Lines.push_back("To: <" + address + ">" + kLineEnd);
    m_strRecipient = address;
}

void CrashReportMail::SetSender(const std::string& displayName, const std::string& address)
{
    m_Lines.push_back("From: " + displayName + " <" + address + ">" + kLineEnd);
}

void CrashReportMail::SetSubject(const std::string& text)
{
    m_Lines.push_back("Subject: " + text + kLineEnd);
}

// Reads and encodes the whole file at once, so the file may be deleted once this returns. An empty
// file still becomes an attachment, with no content lines.
void CrashReportMail::AddAttachment(const std::string& filePath, const std::string& attachmentName)
{
    FILE* pFile = std::fopen(filePath.c_str(), "rb");
    if (pFile == nullptr)
        return;
    std::vector<unsigned char> bytes;
    if (std::fseek(pFile, 0, SEEK_END) == 0)
    {
        const long length = std::ftell(pFile);
        if (length > 0 && std::fseek(pFile, 0, SEEK_SET) == 0)
        {
            bytes.resize(static_cast<size_t>(length));
            // The second resize cuts the buffer to what was really read, in case that is less than
            // the measured length.
            bytes.resize(std::fread(bytes.data(), 1, bytes.size(), pFile));
        }
    }
    std::fclose(pFile);

    const std::string text = Base64Encode(bytes.data(), bytes.size());
    Attachment attachment;
    attachment.name = attachmentName;
    if (attachment.name.empty())
    {
        const size_t slash = filePath.find_last_of('\\');
        attachment.name = slash == std::string::npos ? filePath : filePath.substr(slash + 1);
    }
    // A 200-byte file gives 268 characters, split into three lines of 72 and one of 52.
    for (size_t i = 0; i < text.size(); i += kBase64LineLength)
        attachment.lines.push_back(text.substr(i, kBase64LineLength) + kLineEnd);
    m_Attachments.push_back(attachment);
}

// Appends the attachments after the header lines already in m_Lines, so recipient, sender and
// subject must be set earlier. With a single attachment, its headers simply continue the message's
// own.
void CrashReportMail::BuildBody()
{
    const bool bMultipart = m_Attachments.size() >= 2;
    // The declared boundary is this text without the leading "--". Base64 has no hyphen, so no
    // content line can be mistaken for a delimiter.
    const std::string delimiter = std::string("--==") + kBoundary + "==";
    if (bMultipart)
        m_Lines.push_back(std::string("Content-Type: multipart/mixed; boundary=\"==") + kBoundary + "==\"" + kLineEnd);
    for (const Attachment& attachment : m_Attachments)
    {
        if (bMultipart)
            m_Lines.push_back(delimiter + kLineEnd);
        m_Lines.push_back("Content-Type: application/x-msdownload; name=\"" + attachment.name + "\"" + kLineEnd);
        m_Lines.push_back(std::string("Content-Transfer-Encoding: base64") + kLineEnd);
        // The second line end is the blank line that separates headers from content.
        m_Lines.push_back("Content-Disposition: attachment; filename=\"" + attachment.name + "\"" + kLineEnd +
                          kLineEnd);
        m_Lines.insert(m_Lines.end(), attachment.lines.begin(), attachment.lines.end());
        m_Lines.push_back(std::string(kLineEnd) + kLineEnd);
    }
    // The extra "--" marks the end of the last part.
    if (bMultipart)
        m_Lines.push_back(delimiter + "--" + kLineEnd);
    m_bBodyBuilt = true;
}

// Static because libcurl calls it through a plain function pointer; SendTo passes the object along
// as pMail.
size_t CrashReportMail::ReadMailLine(char* pBuffer, size_t size, size_t count, void* pMail)
{
    CrashReportMail* pThis = static_cast<CrashReportMail*>(pMail);
    if (size == 0 || count == 0)
        return 0;
    // libcurl offers far less than a line only in odd set-ups, but whatever
    // it offers is the limit.
    const size_t room = size * count / size == count ? size * count : static_cast<size_t>(-1);
    // Built at the first read and then kept, so all attachments must be added before the first
    // send.
    if (!pThis->m_bBodyBuilt)
        pThis->BuildBody();
    // Returning 0 tells libcurl that the message is complete.
    if (pThis->m_nNextLine < 0 || static_cast<size_t>(pThis->m_nNextLine) >= pThis->m_Lines.size())
        return 0;

    const std::string& line = pThis->m_Lines[static_cast<size_t>(pThis->m_nNextLine)];
    // A full line with its line end is 74 bytes; with room for 50, one call hands out 50 and the
    // next the other 24.
    const size_t length = std::min(room, line.size() - pThis->m_nLineOffset);
    std::memcpy(pBuffer, line.data() + pThis->m_nLineOffset, length);
    pThis->m_nLineOffset += length;
    if (pThis->m_nLineOffset >= line.size())
    {
        // The offset restarts with each new line; otherwise the next one would lose its beginning.
        pThis->m_nLineOffset = 0;
        ++pThis->m_nNextLine;
    }
    return length;
}

bool CrashReportMail::SendCrashReportMail()
{
    return SendTo(GetCrashMailServerUrl());
}

// Blocks until the transfer has ended, and creates a fresh curl handle for each send.
bool CrashReportMail::SendTo(const std::string& url)
{
    if (m_pCurl == nullptr)
        m_pCurl = curl_easy_init();
    if (m_pCurl == nullptr)
        return false;
    // Starting again at the first line lets the same message be sent once more from the lines
    // already built.
    m_nNextLine = 0;
    m_nLineOffset = 0;

    // libcurl keeps the pointer and does not copy the list, so it is freed after the transfer and
    // the handle's cleanup.
    curl_slist* pRecipients = curl_slist_append(nullptr, m_strRecipient.c_str());
    curl_easy_setopt(m_pCurl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(m_pCurl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    curl_easy_setopt(m_pCurl, CURLOPT_MAIL_FROM, m_strRecipient.c_str());
    curl_easy_setopt(m_pCurl, CURLOPT_MAIL_RCPT, pRecipients);
    curl_easy_setopt(m_pCurl, CURLOPT_READFUNCTION, &CrashReportMail::ReadMailLine);
    curl_easy_setopt(m_pCurl, CURLOPT_READDATA, this);
    // Upload mode makes libcurl send a mail whose text comes from the read function.
    curl_easy_setopt(m_pCurl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(m_pCurl, CURLOPT_VERBOSE, 1L);
    const CURLcode result = curl_easy_perform(m_pCurl);

    curl_easy_cleanup(m_pCurl);
    // Cleared so that the destructor does not release the handle a second time.
    m_pCurl = nullptr;
    curl_slist_free_all(pRecipients);
    return result == CURLE_OK;
}
