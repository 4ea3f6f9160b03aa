// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { useState } from "preact/hooks";
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  AlertDialog,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
  AppNameMark,
  Button,
  DIALOG_CLOSE_MS,
  ErrorCard,
  formatSizeRow,
  mergeClasses,
  SegmentedChoice,
  Spinner,
  splitAppName,
  stepChoice,
  Switch,
  TextInput,
  Tooltip,
  TOOLTIP_DELAY_MS,
  type ChoiceOption,
} from "../../src/kit";
import type { ErrorView, PageSize, Unit } from "../../src/bindings";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("mergeClasses", () => {
  it.each([
    [["px-2", "px-4"], "px-4"],
    [["h-9", undefined, "", false, "h-12"], "h-12"],
    [["text-sm", "text-muted-foreground"], "text-sm text-muted-foreground"],
    [["bg-primary hover:bg-primary/90", "bg-card"], "hover:bg-primary/90 bg-card"],
  ] as const)("%j → %s", (input, out) => {
    expect(mergeClasses(...input)).toBe(out);
  });
});

describe("Button", () => {
  it("is a typed button whose caller's classes override the look", () => {
    render(
      <Button variant="outline" size="sm" class="h-12">
        Go
      </Button>,
    );
    const button = screen.getByRole("button", { name: "Go" });
    expect(button.getAttribute("type")).toBe("button");
    expect(button.dataset.slot).toBe("button");
    expect(button.className).toContain("h-12");
    expect(button.className).not.toContain("h-8");
    expect(button.className).toContain("bg-background");
  });

  it("lends its look to the one child it wraps", () => {
    render(
      <Button asChild variant="link">
        <a href="#x" class="ml-1">
          Site
        </a>
      </Button>,
    );
    const link = screen.getByRole("link", { name: "Site" });
    expect(link.dataset.slot).toBe("button");
    expect(link.className).toContain("text-link");
    expect(link.className).toContain("ml-1");
    expect(screen.queryByRole("button")).toBe(null);
  });
});

function Question({ onClose, autofocus = false }: { onClose: () => void; autofocus?: boolean }) {
  const [open, setOpen] = useState(true);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        Outside
      </button>
      <AlertDialog
        open={open}
        onClose={() => {
          onClose();
          setOpen(false);
        }}
      >
        <AlertDialogContent>
          <AlertDialogHeader>
            <AlertDialogTitle>Title</AlertDialogTitle>
            <AlertDialogDescription>Words</AlertDialogDescription>
          </AlertDialogHeader>
          <AlertDialogFooter>
            <AlertDialogCancel>No</AlertDialogCancel>
            <Button data-autofocus={autofocus ? "" : undefined}>Yes</Button>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialog>
    </>
  );
}

describe("AlertDialog", () => {
  it("is a labelled alert dialog whose focus starts on the cancel button", () => {
    render(<Question onClose={() => {}} />);
    const dialog = screen.getByRole("alertdialog");
    expect(dialog.getAttribute("aria-labelledby")).toBe(screen.getByText("Title").id);
    expect(dialog.getAttribute("aria-describedby")).toBe(screen.getByText("Words").id);
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "No" }));
  });

  it("starts the focus on the marked button when there is one", () => {
    render(<Question onClose={() => {}} autofocus />);
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Yes" }));
  });

  it("reports Escape and takes it from the screen below; a click outside does nothing", () => {
    vi.useFakeTimers();
    const closes = vi.fn();
    const below = vi.fn();
    const onWindowKey = (event: KeyboardEvent) => below(event.defaultPrevented);
    window.addEventListener("keydown", onWindowKey);
    render(<Question onClose={closes} />);
    fireEvent.click(document.querySelector('[data-slot="alert-dialog-overlay"]') as Element);
    expect(closes).not.toHaveBeenCalled();
    fireEvent.keyDown(screen.getByRole("button", { name: "No" }), { key: "Escape" });
    window.removeEventListener("keydown", onWindowKey);
    expect(closes).toHaveBeenCalledTimes(1);
    expect(below).not.toHaveBeenCalledWith(false);
    // Drawn as closing for its animation, then gone.
    expect(screen.getByRole("alertdialog").dataset.state).toBe("closed");
    act(() => void vi.advanceTimersByTime(DIALOG_CLOSE_MS));
    expect(screen.queryByRole("alertdialog")).toBe(null);
  });

  it("the cancel button reports the wish to close once", () => {
    const closes = vi.fn();
    render(<Question onClose={closes} />);
    fireEvent.click(screen.getByRole("button", { name: "No" }));
    fireEvent.click(screen.getByRole("button", { name: "No" }));
    expect(closes).toHaveBeenCalledTimes(1);
  });
});

describe("AppNameMark", () => {
  it.each([
    ["SmartPDF", { head: "Smart", tail: "PDF" }],
    ["PDF", null],
    ["Dorvex", null],
    ["PDFs", null],
  ] as const)("%s", (name, parts) => {
    expect(splitAppName(name)).toEqual(parts);
  });

  it("draws the catalogue's name whole when it has no PDF ending", () => {
    const { container } = render(<AppNameMark />);
    expect(container.textContent).toBe("Dorvex");
    expect(container.querySelector(".font-extrabold")).toBe(null);
  });
});

const options: ChoiceOption<string>[] = [
  { value: "a", label: "A" },
  { value: "b", label: "B", disabled: true },
  { value: "c", label: "C", hint: "See C" },
];

describe("SegmentedChoice", () => {
  it.each([
    [0, 1, 2],
    [2, 1, 0],
    [0, -1, 2],
    [2, -1, 0],
  ] as const)("from %i stepping %i lands on %i, skipping the disabled one", (from, dir, to) => {
    expect(stepChoice(options, from, dir)).toBe(to);
  });

  it("lands nowhere when every other option is disabled", () => {
    expect(stepChoice([{}, { disabled: true }], 0, 1)).toBe(null);
    expect(stepChoice([{}], 0, -1)).toBe(null);
  });

  it("is a radio group with only the checked option in the tab order", () => {
    const changes: string[] = [];
    render(<SegmentedChoice label="Pick" value="c" options={options} onChange={(v) => changes.push(v)} />);
    const radios = screen.getAllByRole("radio");
    expect(screen.getByRole("radiogroup", { name: "Pick" })).toBeTruthy();
    expect(radios.map((r) => [r.getAttribute("aria-checked"), r.tabIndex])).toEqual([
      ["false", -1],
      ["false", -1],
      ["true", 0],
    ]);
    expect(radios[1]!.getAttribute("aria-disabled")).toBe("true");
    fireEvent.click(radios[1]!);
    fireEvent.click(radios[0]!);
    const right = new KeyboardEvent("keydown", { key: "ArrowRight", bubbles: true, cancelable: true });
    radios[2]!.dispatchEvent(right);
    expect(right.defaultPrevented).toBe(true);
    expect(changes).toEqual(["a", "a"]);
    expect(document.activeElement).toBe(radios[0]);
    // The hint also describes its option for assistive technology.
    expect(document.getElementById(radios[2]!.getAttribute("aria-describedby")!)?.textContent).toBe("See C");
  });
});

describe("Tooltip", () => {
  it("opens 300 ms after the pointer arrives and describes its trigger; leaving closes it", () => {
    vi.useFakeTimers();
    render(
      <Tooltip content="More">
        <button type="button">T</button>
      </Tooltip>,
    );
    const trigger = screen.getByRole("button");
    fireEvent.pointerEnter(trigger);
    act(() => void vi.advanceTimersByTime(TOOLTIP_DELAY_MS - 1));
    expect(screen.queryByRole("tooltip")).toBe(null);
    act(() => void vi.advanceTimersByTime(1));
    const tip = screen.getByRole("tooltip");
    expect(tip.textContent).toBe("More");
    expect(trigger.getAttribute("aria-describedby")).toBe(tip.id);
    fireEvent.pointerLeave(trigger);
    expect(screen.queryByRole("tooltip")).toBe(null);
  });

  it("a pointer that leaves before the delay opens nothing", () => {
    vi.useFakeTimers();
    render(
      <Tooltip content="More">
        <button type="button">T</button>
      </Tooltip>,
    );
    fireEvent.pointerEnter(screen.getByRole("button"));
    act(() => void vi.advanceTimersByTime(100));
    fireEvent.pointerLeave(screen.getByRole("button"));
    act(() => void vi.advanceTimersByTime(1000));
    expect(screen.queryByRole("tooltip")).toBe(null);
  });
});

describe("small pieces", () => {
  it("Spinner is a labelled status", () => {
    render(<Spinner label="Saving" className="size-3" />);
    const status = screen.getByRole("status", { name: "Saving" });
    expect(status.querySelector("svg")?.getAttribute("class")).toContain("size-3");
    expect(status.querySelector("svg")?.getAttribute("class")).not.toContain("size-5");
  });

  it("Switch announces its state and asks for the opposite", () => {
    const seen: boolean[] = [];
    render(<Switch checked={true} onCheckedChange={(v) => seen.push(v)} aria-labelledby="l" />);
    const control = screen.getByRole("switch");
    expect(control.getAttribute("aria-checked")).toBe("true");
    expect(control.getAttribute("aria-labelledby")).toBe("l");
    fireEvent.click(control);
    expect(seen).toEqual([false]);
  });

  it("TextInput passes every attribute on", () => {
    render(<TextInput aria-invalid="true" name="n" value="v" class="w-20" />);
    const input = screen.getByRole("textbox") as HTMLInputElement;
    expect([input.name, input.value, input.getAttribute("aria-invalid")]).toEqual(["n", "v", "true"]);
    expect(input.className).toContain("w-20");
    expect(input.className).not.toContain("w-full");
  });

  const error = (detail: string): ErrorView => ({
    kind: "render",
    code: "engine.render",
    message: "It broke.",
    detail,
    hint: "Try again.",
    turn_off: { pdf_a: false, pdf_ua: false },
    texts: [],
  });

  it("ErrorCard joins message and hint and shows the detail only when there is one", () => {
    const { rerender } = render(<ErrorCard error={error("")} />);
    const alert = screen.getByRole("alert");
    expect(alert.textContent).toContain("This file couldn't be converted");
    expect(alert.textContent).toContain("It broke. Try again.");
    expect(alert.querySelector("details")).toBe(null);
    rerender(<ErrorCard error={error("stack")} title="Left out" actions={<Button>Fix</Button>} />);
    expect(screen.getByRole("alert").querySelector("pre")?.textContent).toBe("stack");
    expect(screen.getByRole("alert").textContent).toContain("Left out");
    expect(screen.getByRole("button", { name: "Fix" })).toBeTruthy();
  });
});

describe("formatSizeRow", () => {
  it.each([
    ["Letter", "Inch", "Letter (8.5 × 11 in)"],
    ["A4", "Inch", "A4 (210 × 297 mm)"],
    [{ Custom: { w_pt: 612, h_pt: 792 } }, "Inch", "Custom (8.5 × 11 in)"],
    [{ Custom: { w_pt: 612, h_pt: 792 } }, "Mm", "Custom (215.9 × 279.4 mm)"],
    [{ Custom: { w_pt: 100, h_pt: 200 } }, "Mm", "Custom (35.28 × 70.56 mm)"],
  ] as [PageSize, Unit, string][])("%j in %s → %s", (size, unit, text) => {
    expect(formatSizeRow(size, unit)).toBe(text);
  });
});
