import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { shellBridge, type ShellChannel, type ShellGlobal } from "../src/transport/shellBridge";
import { readEvents, testHost } from "../src/transport/testHost";

describe("the shell's bridge", () => {
  function fakeShell(answer: (name: string, args: unknown) => unknown) {
    const sent: string[] = [];
    const channel: ShellChannel = {
      postMessage: async (message) => {
        sent.push(message);
        const newline = message.indexOf("\n");
        const name = message.slice(0, newline);
        return answer(name, JSON.parse(message.slice(newline + 1)));
      },
    };
    const scope: ShellGlobal = { webkit: { messageHandlers: { dorvex: channel } } };
    const bridge = shellBridge(scope, { search: "?window=job-3" });
    return { bridge, sent, scope };
  }

  it.each([
    ["a value", JSON.stringify({ ok: true, value: { rev: 4 } }), { resolves: { rev: 4 } }],
    ["an application error is rejected as the value", JSON.stringify({ ok: false, error: { code: "core.io" } }), { rejects: { code: "core.io" } }],
    ["a bridge failure is an Error", JSON.stringify({ ok: false, error: "the command ended without an answer" }), { error: /without an answer/ }],
    ["a reply that is not JSON is an Error", "{", { error: /JSON|Unexpected|Expected/ }],
    ["a reply without ok is an Error", "[]", { error: /ok/ }],
  ] as const)("%s", async (_name, reply, expected) => {
    const { bridge, sent } = fakeShell(() => reply);
    const answer = bridge.invoke("job_paste", { job: 1, replaceEdits: true });
    if ("resolves" in expected) await expect(answer).resolves.toEqual(expected.resolves);
    else if ("rejects" in expected) {
      await expect(answer).rejects.toEqual(expected.rejects);
      await expect(answer).rejects.not.toBeInstanceOf(Error);
    } else await expect(answer).rejects.toThrow(expected.error);
    expect(sent).toEqual(['job_paste\n{"job":1,"replaceEdits":true}']);
  });

  it("reads the label from the address, listens once per name, and unlistens after the last", async () => {
    const { bridge, sent, scope } = fakeShell(() => JSON.stringify({ ok: true, value: null }));
    expect(bridge.windowLabel()).toBe("job-3");
    const heard: string[] = [];
    const stopA = await bridge.listen("job://rendered", "job-3", (p) => heard.push(`a ${JSON.stringify(p)}`));
    const stopB = await bridge.listen("job://rendered", "job-3", (p) => heard.push(`b ${JSON.stringify(p)}`));
    scope.__dorvex_event!("job://rendered", { rev: 2 });
    scope.__dorvex_event!("app://open-about", null);
    stopA();
    stopA();
    scope.__dorvex_event!("job://rendered", { rev: 3 });
    stopB();
    await Promise.resolve();
    expect(heard).toEqual(['a {"rev":2}', 'b {"rev":2}', 'b {"rev":3}']);
    expect(sent).toEqual([
      'shell:listen\n{"event":"job://rendered"}',
      'shell:unlisten\n{"event":"job://rendered"}',
    ]);
  });

  it("closing and the platform are the shell's own commands", async () => {
    const { bridge, sent } = fakeShell((name) => JSON.stringify({ ok: true, value: name === "shell:platform" ? "linux" : null }));
    expect(await bridge.platform()).toBe("linux");
    await bridge.closeWindow();
    expect(sent).toEqual(["shell:platform\n{}", "shell:close\n{}"]);
    expect(bridge.previewBase()).toBe("dorvex://localhost");
  });

  it("without the channel every command fails as an Error", async () => {
    const bridge = shellBridge({}, { search: "" });
    expect(bridge.windowLabel()).toBe("home");
    await expect(bridge.invoke("app_info", {})).rejects.toBeInstanceOf(Error);
  });
});

describe("the test host over HTTP", () => {
  let server: Server;
  let origin = "";
  const requests: string[] = [];
  let events: ServerResponse | null = null;

  async function body(request: IncomingMessage): Promise<string> {
    let text = "";
    for await (const chunk of request) text += chunk;
    return text;
  }

  beforeAll(async () => {
    server = createServer(async (request, response) => {
      const url = new URL(request.url ?? "/", "http://x");
      if (request.method === "POST" && url.pathname.startsWith("/invoke/")) {
        const name = decodeURIComponent(url.pathname.slice("/invoke/".length));
        const args = await body(request);
        requests.push(`${name} ${url.searchParams.get("window")} ${args}`);
        if (name === "job_info") return void response.writeHead(200).end(JSON.stringify({ job: 1 }));
        if (name === "job_close") return void response.writeHead(200).end("null");
        if (name === "shell:platform") return void response.writeHead(200).end('"linux"');
        if (name === "job_save") return void response.writeHead(400).end(JSON.stringify({ code: "core.io" }));
        if (name === "shell:close") return void response.writeHead(400).end("not a window");
        return void response.writeHead(500).end("boom");
      }
      if (url.pathname === "/events") {
        requests.push(`events ${url.searchParams.get("window")}`);
        response.writeHead(200, { "content-type": "text/event-stream" });
        response.write(": hello\n\n");
        events = response;
        return;
      }
      response.writeHead(404).end();
    });
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
    origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  });
  afterAll(async () => {
    events?.end();
    await new Promise((resolve) => server.close(resolve));
  });

  it("posts the arguments to /invoke/NAME with the window's label and reads the answer", async () => {
    const host = testHost({ origin, search: "?window=job-2" });
    requests.length = 0;
    expect(await host.invoke("job_info", { job: 1 })).toEqual({ job: 1 });
    expect(await host.invoke("job_close", { job: 1 })).toBeNull();
    expect(await host.platform()).toBe("linux");
    await expect(host.invoke("job_save", { job: 1 })).rejects.toEqual({ code: "core.io" });
    await expect(host.closeWindow()).rejects.toThrow(/not a window/);
    await expect(host.invoke("job_open", { paths: [] })).rejects.toThrow(/500/);
    expect(requests.slice(0, 2)).toEqual(['job_info job-2 {"job":1}', 'job_close job-2 {"job":1}']);
    expect(host.previewBase()).toBe("/dorvex");
  });

  it("hears the window's events from one stream, by name, in order", async () => {
    const host = testHost({ origin, search: "?window=job-2" });
    requests.length = 0;
    const heard: unknown[] = [];
    const stop = await host.listen("job://rendered", "job-2", (p) => heard.push(p));
    await host.listen("app://open-about", "job-2", (p) => heard.push(["about", p]));
    expect(requests).toEqual(["events job-2"]);
    events!.write('event: job://rendered\ndata: {"rev":\ndata: 5}\n\n');
    events!.write("event: app://open-about\r\ndata: null\r\n\r\n");
    events!.write("event: job://rendered\ndata: not json\n\n");
    events!.write('event: intake://scan-progress\ndata: {"window":"job-2"}\n\n');
    await new Promise((resolve) => setTimeout(resolve, 50));
    stop();
    events!.write('event: job://rendered\ndata: {"rev":6}\n\n');
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(heard).toEqual([{ rev: 5 }, ["about", null]]);
  });
});

describe("reading server-sent events", () => {
  it("joins data lines and survives any split of the bytes", async () => {
    const text = 'event: a\ndata: {"x":\ndata: 1}\n\r\nevent: b\r\ndata: 2\r\n\r\n: note\ndata: 3\n\n';
    const bytes = new TextEncoder().encode(text);
    for (const size of [1, 2, 3, 7, bytes.length]) {
      const stream = new ReadableStream<Uint8Array>({
        start(controller) {
          for (let i = 0; i < bytes.length; i += size) controller.enqueue(bytes.slice(i, i + size));
          controller.close();
        },
      });
      const got: string[] = [];
      await readEvents(stream, (name, data) => got.push(`${name}=${data}`));
      expect(got, `chunks of ${size}`).toEqual(['a={"x":\n1}', "b=2", "message=3"]);
    }
  });
});
