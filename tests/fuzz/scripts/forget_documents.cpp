// The broken build's version: the documents of a dropped line are left unread, so that their
// lines are read as commands next.
#include <string_view>

#include "redirection/redirection.h"

void kw_throw_away_unread_documents(std::string_view) {}
