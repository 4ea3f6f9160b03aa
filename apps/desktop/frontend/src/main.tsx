import { start } from "./app/start";
import { setTransport } from "./invoke";
import { shellBridge } from "./transport/shellBridge";
import { testHost } from "./transport/testHost";

// The shell serves the page from its app scheme; the test host over plain HTTP.
setTransport(location.protocol === "http:" ? testHost(location) : shellBridge());
void start().catch((error: unknown) => console.error(error));
