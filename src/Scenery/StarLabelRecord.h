// One star of the catalogue as the starry sky keeps it: the catalogue
// record's numbers and texts, the colour as its four stored bytes.
#pragma once

#include <cstdint>
#include <string>

struct StarLabelRecord
{
    uint32_t nCatalogueNumber; // Henry Draper number, 0 when none
    float fRightAscension; // degrees
    float fDeclination; // degrees
    float fMagnitude; // apparent
    float fAbsoluteMagnitude;
    float fDistance; // parsecs, 10000000 when unknown
    float fSize; // solar radii
    std::string strSpectralClass;
    uint32_t nColour; // the bytes red, green, blue, 0 read as one little-endian value
    std::string strConstellation;
    std::string strGreekLetter;
    uint8_t nSuperscript;
    std::string strProperName;

    uint8_t Red() const { return (uint8_t)(nColour & 0xFF); }
    uint8_t Green() const { return (uint8_t)((nColour >> 8) & 0xFF); }
    uint8_t Blue() const { return (uint8_t)((nColour >> 16) & 0xFF); }
};
