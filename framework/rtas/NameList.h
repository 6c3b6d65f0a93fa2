#pragma once

#include <string>

// A name list: names separated by line feeds, the longest first. Asked for a name of at most room
// characters, the list answers its first name that fits, else its last name cut to room characters
// (nothing for a room of 0 or less).
std::string ChooseNameByRoom(const std::string& nameList, int room);
// The list's first (longest) name.
std::string FirstName(const std::string& nameList);
