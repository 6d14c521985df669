// One e-mail with the crash files as base64 attachments, handed to libcurl
// line by line and sent over SMTP to the maker's mail exchanger (STARTTLS
// when the server offers it, plain SMTP otherwise). The lines are kept as
// they will go out, so the message can be checked without a server.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

typedef void CURL;

class CrashReportMail
{
public:
    CrashReportMail();
    ~CrashReportMail();
    CrashReportMail(const CrashReportMail&) = delete;
    CrashReportMail& operator=(const CrashReportMail&) = delete;

    // "To: <address>"; the address is also the envelope's sender and only recipient.
    void SetRecipient(const std::string& address);
    // "From: name <address>".
    void SetSender(const std::string& displayName, const std::string& address);
    // "Subject: text".
    void SetSubject(const std::string& text);
    // The file's bytes as base64 lines; an empty name takes the path's last
    // part. A file that cannot be opened adds nothing.
    void AddAttachment(const std::string& filePath, const std::string& attachmentName);

    // Sends to the mail exchanger of the build's settings; true when the
    // server took the message.
    bool SendCrashReportMail();
    // The same to another server ("smtp://host:port").
    bool SendTo(const std::string& url);

    // libcurl's read function: the next line, or as much of it as fits in
    // size × count bytes; 0 when everything was handed out.
    static size_t ReadMailLine(char* pBuffer, size_t size, size_t count, void* pMail);

    // Every line of the message, the body included once it was built.
    const std::vector<std::string>& GetLines() const { return m_Lines; }
    size_t GetAttachmentCount() const { return m_Attachments.size(); }

private:
    struct Attachment
    {
        std::string name;
        std::vector<std::string> lines;
    };

    void BuildBody();

    CURL* m_pCurl;
    std::string m_strRecipient;
    std::vector<std::string> m_Lines;
    std::vector<Attachment> m_Attachments;
    int m_nNextLine;
    size_t m_nLineOffset; // what of the next line was handed out already
    bool m_bBodyBuilt;
};

// RFC 4648 base64, standard alphabet with "=" padding, no line breaks.
std::string Base64Encode(const unsigned char* pBytes, size_t length);
