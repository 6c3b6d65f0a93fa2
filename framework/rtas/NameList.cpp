/*
 * Picks a name out of a line-feed separated list by scanning from its front.
 */
#include "rtas/NameList.h"

std::string ChooseNameByRoom(const std::string& nameList, int room)
{
  if (room <= 0) return std::string();
  const size_t fits = static_cast<size_t>(room);
  std::string last;
  size_t pos = 0;
  for (;;)
  {
    const size_t end = nameList.find('\n', pos);
    last = nameList.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    if (last.size() <= fits) return last;
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  // With "Compressor\nComp" and room 3 neither name fits, so the last one is cut to "Com".
  return last.substr(0, fits);
}

std::string FirstName(const std::string& nameList)
{
  return nameList.substr(0, nameList.find('\n'));
}
