/*
 * Declares the handlers that the route table in Console.cpp points to, which is why they share one
 * signature. Console::answer calls them after its checks, so a handler on a Page or Data route can
 * count on call.session being set.
 */
#pragma once
// The console's pages and calls, one function each (see Console.cpp for their routes).

#include "server/console/ConsoleCall.h"

namespace nimbrel::server {

ConsoleAnswer loginPage(ConsoleServices& s, const ConsoleCall& call);
// answer() parses this form but does not compare its token, as there is no session to compare it
// with.
ConsoleAnswer logIn(ConsoleServices& s, const ConsoleCall& call);
ConsoleAnswer logOut(ConsoleServices& s, const ConsoleCall& call);

ConsoleAnswer livePage(ConsoleServices& s, const ConsoleCall& call);
ConsoleAnswer liveData(ConsoleServices& s, const ConsoleCall& call);

ConsoleAnswer playersPage(ConsoleServices& s, const ConsoleCall& call);
ConsoleAnswer playerPage(ConsoleServices& s, const ConsoleCall& call);
// The four handlers named Form run with call.form parsed and its token matched. Throwing
// std::invalid_argument from them gives a 400 page with that message.
ConsoleAnswer resetPasswordForm(ConsoleServices& s, const ConsoleCall& call);
ConsoleAnswer disableForm(ConsoleServices& s, const ConsoleCall& call);
ConsoleAnswer enableForm(ConsoleServices& s, const ConsoleCall& call);
ConsoleAnswer withdrawForm(ConsoleServices& s, const ConsoleCall& call);

ConsoleAnswer scoresPage(ConsoleServices& s, const ConsoleCall& call);

ConsoleAnswer downloadsPage(ConsoleServices& s, const ConsoleCall& call);
ConsoleAnswer download(ConsoleServices& s, const ConsoleCall& call);

ConsoleAnswer replayPage(ConsoleServices& s, const ConsoleCall& call);
ConsoleAnswer replayData(ConsoleServices& s, const ConsoleCall& call);

ConsoleAnswer consoleScript(ConsoleServices& s, const ConsoleCall& call);
ConsoleAnswer consoleStyle(ConsoleServices& s, const ConsoleCall& call);

}  // namespace nimbrel::server
