// One corner of a box being projected to the screen: its position, a flag
// its user sets when it finds the corner behind a plane, and the corners it
// shares an edge with (each edge listed once, from its lower-numbered
// corner).
#pragma once

struct BoxCorner
{
    BoxCorner(float x, float y, float z, int nFirst = -1, int nSecond = -1, int nThird = -1)
        : bBehind(false), nNeighbourCount(0)
    {
        position[0] = x;
        position[1] = y;
        position[2] = z;
        neighbours[0] = nFirst;
        neighbours[1] = nSecond;
        neighbours[2] = nThird;
        while (nNeighbourCount < 3 && neighbours[nNeighbourCount] != -1)
            ++nNeighbourCount;
    }

    float position[3];
    bool bBehind;
    int neighbours[3];
    int nNeighbourCount; // leading entries that are not -1
};
