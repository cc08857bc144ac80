#pragma once
// The research calls, one function per call and method. Each gets a decoded call whose game key
// has been checked and, for calls that need one, a resolved session.

#include "server/Call.h"

namespace nimbrel::server {

Answer gameStatus(Services& s, const Call& call);
Answer logIn(Services& s, const Call& call);
Answer logOut(Services& s, const Call& call);
Answer fetchGameData(Services& s, const Call& call);
Answer storeGameData(Services& s, const Call& call);
Answer deleteGameData(Services& s, const Call& call);
Answer submitScore(Services& s, const Call& call);
Answer scoreList(Services& s, const Call& call);
Answer logEvent(Services& s, const Call& call);
Answer getSurvey(Services& s, const Call& call);
Answer submitAnswers(Services& s, const Call& call);

}  // namespace nimbrel::server
