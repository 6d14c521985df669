// Texts in the user's language. Code passes a text in its English source form;
// Languages.xml (UTF-8) lists the languages with their Windows code pages and,
// in named text blocks, one Var per English text with a String per language.
// Translations come back in the code page of their language, since every
// Windows text of both programs is 8-bit.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

class TiXmlDocument;
class TiXmlElement;

class Localization
{
public:
    // RT_RCDATA resource of Languages.xml in the player.
    static const int kPlayerResourceId = 111;

    // Loads the file at the path, or the resource when the path names no
    // loadable file, then selects English when the file lists it.
    Localization(const std::string& strPath, int nResourceId);
    ~Localization();
    Localization(Localization&&) noexcept;
    Localization& operator=(Localization&&) noexcept;
    Localization(const Localization&) = delete;
    Localization& operator=(const Localization&) = delete;

    // Reads one more document and registers its languages and text blocks; the
    // first language and block of all registered ones become current. False
    // when the document could not be read or lists no language.
    bool Load(const std::string& strPath, int nResourceId);

    // The first language whose "Tag" is the code; false (and no change) when none.
    bool SelectLanguage(const std::string& strTag);
    // The first text block whose "Tag" is the name; false (and no change) when none.
    bool SelectTextBlock(const std::string& strTag);
    // Code page of the current language (0 when there is none).
    unsigned GetCodepage() const;
    // "Tag" of the current language; empty when there is none.
    std::string GetLanguageTag() const;

    // Looks the ANSI text up in the current block. False, with the text
    // unchanged, when it has no translation into the current language; a text
    // missing from the block, or missing its translation, is logged.
    bool Translate(const std::string& strText, std::string& strOut) const;
    // The translation, or the text itself.
    std::string TranslateString(const std::string& strText) const;
    // Translates the window's text and that of each direct child window.
    void TranslateDialog(HWND hWnd) const;

    static std::string AnsiToUtf8(const std::string& strText);
    static std::string CodepageToUtf8(const std::string& strText, unsigned nCodepage);
    // Characters the code page lacks become the system's default character.
    static std::string Utf8ToCodepage(const std::string& strText, unsigned nCodepage);

private:
    bool ParseResource(TiXmlDocument& document, int nResourceId);

    std::vector<std::unique_ptr<TiXmlDocument>> m_Documents;
    std::vector<TiXmlElement*> m_Languages;
    std::vector<TiXmlElement*> m_TextBlocks;
    TiXmlElement* m_pCurrentLanguage;
    TiXmlElement* m_pCurrentTextBlock;
};

// Builds a program's Localization before its main code runs: the built-in
// Languages.xml under the resource id, English selected.
Localization InitLocalization(int nResourceId);

// The process-wide instance. The library's own definition reads the player's
// resource 111; a program that keeps its languages under another id defines
// g_Localization itself (InitLocalization with its id), and the library's
// definition is then not linked in.
extern Localization g_Localization;
