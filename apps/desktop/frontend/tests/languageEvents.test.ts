import { afterEach, describe, expect, it, vi } from "vitest";
import type { LanguageView } from "../src/bindings";
import { wireLanguageEvents } from "../src/i18n/languageEvents";
import { applyLanguageView, languageStore, loadLanguage } from "../src/i18n/messages";
import { setTransport, type Transport } from "../src/invoke";
import { windowStore } from "../src/store/stores";
import { jobInfo } from "./fixtures";

const view = (lang: "en" | "es"): LanguageView => ({ setting: "Es", lang, chosen: true, system: "en", pseudo: false });

function fakeShell(answers: Record<string, () => Promise<unknown>>) {
  const handlers = new Map<string, (payload: unknown) => void>();
  const calls: string[] = [];
  const stopped: string[] = [];
  let release = () => {};
  const listening = new Promise<void>((r) => (release = r));
  const shell = {
    invoke: (command: string) => {
      calls.push(command);
      return answers[command]?.() ?? Promise.reject(new Error(command));
    },
    listen: async (event: string, label: string | null, handler: (payload: unknown) => void) => {
      await listening;
      expect(label).toBe("job-1");
      handlers.set(event, handler);
      return () => stopped.push(event);
    },
    windowLabel: () => "job-1",
  } as unknown as Transport;
  return { shell, handlers, calls, stopped, release };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

afterEach(() => {
  applyLanguageView(view("en"));
  windowStore.getState().dispatch({ type: "closed" });
});

describe("language events", () => {
  it("applies the event, refreshes the job and loads once more when listening starts", async () => {
    const fake = fakeShell({
      language_get: () => Promise.resolve(view("es")),
      job_info: () => Promise.resolve(jobInfo({ rev: 9 })),
    });
    const previous = setTransport(fake.shell);
    windowStore.getState().dispatch({ type: "opened", info: jobInfo({ rev: 2 }) });
    const down = wireLanguageEvents();
    fake.release();
    await flush();
    expect(fake.calls).toEqual(["language_get"]);
    expect(languageStore.getState().lang).toBe("es");
    fake.handlers.get("app://language-changed")?.(view("en"));
    expect(languageStore.getState().lang).toBe("en");
    await flush();
    expect(fake.calls).toEqual(["language_get", "job_info"]);
    expect(windowStore.getState().requestedRev).toBe(9);
    down();
    expect(fake.stopped).toEqual(["app://language-changed"]);
    setTransport(previous);
  });

  it("a registration completing after the teardown is stopped at once, and nothing is loaded", async () => {
    const fake = fakeShell({});
    const previous = setTransport(fake.shell);
    const down = wireLanguageEvents();
    down();
    fake.release();
    await flush();
    expect(fake.stopped).toEqual(["app://language-changed"]);
    expect(fake.calls).toEqual([]);
    setTransport(previous);
  });

  it("an answer asked before a change arrived is older than the change and is dropped", async () => {
    const gets: ((v: LanguageView) => void)[] = [];
    const fake = fakeShell({ language_get: () => new Promise((r) => gets.push(r)) });
    const previous = setTransport(fake.shell);
    const down = wireLanguageEvents();
    fake.release();
    await flush();
    // The load after listening was asked; another window's change arrives before its answer.
    expect(gets).toHaveLength(1);
    fake.handlers.get("app://language-changed")?.(view("es"));
    gets[0]?.(view("en"));
    await flush();
    expect(languageStore.getState().lang).toBe("es");
    // Two loads: the later asked wins whichever answers first.
    const first = loadLanguage();
    const second = loadLanguage();
    gets[2]?.(view("en"));
    gets[1]?.(view("es"));
    await Promise.all([first, second]);
    expect(languageStore.getState().lang).toBe("en");
    down();
    setTransport(previous);
  });

  it("a failed refresh is a warning", async () => {
    const fake = fakeShell({ language_get: () => Promise.resolve(view("en")), job_info: () => Promise.reject({ code: "engine.no_job" }) });
    const previous = setTransport(fake.shell);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    windowStore.getState().dispatch({ type: "opened", info: jobInfo() });
    const down = wireLanguageEvents();
    fake.release();
    await flush();
    fake.handlers.get("app://language-changed")?.(view("es"));
    await flush();
    expect(warn).toHaveBeenCalledWith("language refresh", { code: "engine.no_job" });
    down();
    warn.mockRestore();
    setTransport(previous);
  });
});
