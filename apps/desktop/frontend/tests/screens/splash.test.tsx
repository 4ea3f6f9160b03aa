// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// The splash runs once per page: each test loads the page's modules afresh.
async function page(answer: unknown) {
  vi.resetModules();
  const { installShell } = await import("./shell");
  const shell = installShell({ take_splash: answer });
  const { SplashScreen } = await import("../../src/screens/splash/SplashScreen");
  return { shell, SplashScreen };
}

const advance = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));
const phase = () => document.querySelector("[data-phase]")?.getAttribute("data-phase") ?? null;

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("the splash", () => {
  it("covers the page until the answer, shows for 2 s, fades for 300 ms letting clicks through, then goes", async () => {
    const { SplashScreen } = await page(() => new Promise((r) => setTimeout(() => r(true), 50)));
    render(<SplashScreen />);
    expect(document.querySelector('[data-slot="splash-cover"]')?.getAttribute("aria-hidden")).toBe("true");
    await advance(50);
    expect(screen.getByRole("status", { name: "Dorvex is starting" })).toBeTruthy();
    expect(phase()).toBe("showing");
    expect(screen.getByText("by Marrowby LLC")).toBeTruthy();
    await advance(1999);
    expect(phase()).toBe("showing");
    await advance(1);
    expect(phase()).toBe("leaving");
    expect(document.querySelector("[data-phase]")?.className).toContain("pointer-events-none");
    await advance(299);
    expect(phase()).toBe("leaving");
    await advance(1);
    expect(document.body.textContent).toBe("");
  });

  it.each(["click", "Escape"])("a %s at 500 ms makes it leave at once, gone 300 ms later", async (how) => {
    const { SplashScreen } = await page(true);
    render(<SplashScreen />);
    await advance(500);
    if (how === "click") fireEvent.click(screen.getByRole("status"));
    else fireEvent.keyDown(window, { key: "Escape" });
    expect(phase()).toBe("leaving");
    // A second click does not start a second leave.
    fireEvent.click(screen.getByRole("status"));
    await advance(300);
    expect(phase()).toBe(null);
    await advance(2000);
    expect(phase()).toBe(null);
  });

  it.each([
    ["false", false],
    ["a failure", () => Promise.reject({ code: "core.internal" })],
  ])("answered %s draws nothing", async (_name, answer) => {
    const { SplashScreen } = await page(answer);
    const { container } = render(<SplashScreen />);
    await advance(0);
    expect(container.innerHTML).toBe("");
  });

  it("never shows again in the page once decided, even when drawn again", async () => {
    const { SplashScreen, shell } = await page(true);
    const first = render(<SplashScreen />);
    await advance(0);
    expect(phase()).toBe("showing");
    first.unmount();
    const { container } = render(<SplashScreen />);
    await advance(0);
    expect(container.innerHTML).toBe("");
    expect(shell.names()).toEqual(["take_splash"]);
  });
});
