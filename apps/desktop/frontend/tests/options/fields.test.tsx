// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from "@testing-library/preact";
import type { ComponentChildren } from "preact";
import { useState } from "preact/hooks";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { ConvertOptions, OptionIssue, PageSize, Unit } from "../../src/bindings";
import { t } from "../../src/i18n/messages";
import {
  NumberField,
  OptionsProvider,
  PageSection,
  TextSection,
  ExtrasFields,
  type OptionsBinding,
  defaultsBinding,
} from "../../src/options";
import { fullOptions, live, resetLive, testBinding, useLiveBinding } from "./fixtures";

beforeEach(resetLive);
afterEach(cleanup);

function Live({
  initial,
  over,
  children,
}: {
  initial: ConvertOptions;
  over?: Partial<OptionsBinding>;
  children?: ComponentChildren;
}) {
  return <OptionsProvider value={useLiveBinding(initial, over)}>{children}</OptionsProvider>;
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const type = (input: HTMLInputElement, text: string) => fireEvent.input(input, { target: { value: text } });
const MM = 2.834645669291339;

describe("NumberField", () => {
  function Width({ unit }: { unit: Unit }) {
    const [pt, setPt] = useState(612);
    return <NumberField field="page_width" label="W" pt={pt} unit={unit} onChange={setPt} />;
  }

  it("takes 12,5 as 12.5 mm; refuses 1e3, a number with its unit and an empty field", () => {
    const { binding, validity } = testBinding();
    const changes: number[] = [];
    render(
      <OptionsProvider value={binding}>
        <NumberField field="margin_top" label="Top" pt={72} unit="Mm" onChange={(pt) => changes.push(pt)} />
      </OptionsProvider>,
    );
    const input = field("Top");
    expect(input.value).toBe("25.4");
    type(input, "12,5");
    expect(changes).toEqual([12.5 * MM]);
    for (const text of ["1e3", "12 mm", ""]) type(input, text);
    expect(changes).toHaveLength(1);
    expect(validity).toEqual([
      ["margin_top", true],
      ["margin_top", false],
      ["margin_top", false],
      ["margin_top", false],
    ]);
    expect(input.value).toBe("");
  });

  it("keeps 8.50 as typed while the value is the one it made; another unit shows the value", () => {
    function Both() {
      const [unit, setUnit] = useState<Unit>("Inch");
      return (
        <>
          <Width unit={unit} />
          <button type="button" onClick={() => setUnit("Mm")}>
            mm
          </button>
        </>
      );
    }
    const { binding } = testBinding();
    render(
      <OptionsProvider value={binding}>
        <Both />
      </OptionsProvider>,
    );
    const input = field("W");
    type(input, "8.50");
    expect(input.value).toBe("8.50");
    fireEvent.click(screen.getByText("mm"));
    expect(input.value).toBe("215.9");
  });

  it("shows its own invalid text first, then the check's first issue for it, and reports valid when it goes", () => {
    const issues: OptionIssue[] = [
      { field: "margin_left", code: "margin_room_mm", vars: { min: "25" } },
      { field: "page_width", code: "page_side_mm", vars: { min: "10", max: "5080" } },
      { field: "page_width", code: "margin_negative", vars: {} },
    ];
    const { binding, validity } = testBinding({ issues, invalidFields: ["page_height"] });
    const view = render(
      <OptionsProvider value={binding}>
        <NumberField field="page_width" label="W" pt={1} unit="Mm" onChange={() => {}} />
        <NumberField field="page_height" label="H" pt={1} unit="Mm" onChange={() => {}} />
      </OptionsProvider>,
    );
    const width = field("W");
    expect(width.getAttribute("aria-invalid")).toBe("true");
    expect(document.getElementById(width.getAttribute("aria-describedby") as string)?.textContent).toBe(
      t("options.issue.page_side_mm", { min: "10", max: "5080" }),
    );
    const height = field("H");
    expect(document.getElementById(height.getAttribute("aria-describedby") as string)?.textContent).toBe(
      t("options.issue.not_a_number"),
    );
    view.unmount();
    expect(validity).toEqual(expect.arrayContaining([["page_width", true], ["page_height", true]]));
  });
});

describe("Page section", () => {
  const sizes = () => [field(t("options.width")).value, field(t("options.height")).value];
  const chooseSize = (name: string) =>
    fireEvent.change(screen.getByLabelText(t("options.size")), { target: { value: name } });

  it("Custom from A4 is 210 × 297 mm; in inches 8.27 × 11.69, the size unchanged", () => {
    render(
      <Live initial={fullOptions({ page_size: "A4" })}>
        <PageSection />
      </Live>,
    );
    chooseSize("Custom");
    expect(live.customUnit).toBe("Mm");
    const size = live.options?.page_size as Extract<PageSize, { Custom: unknown }>;
    expect(size.Custom.w_pt).toBe(210 * MM);
    expect(size.Custom.h_pt).toBe(297 * MM);
    expect(sizes()).toEqual(["210", "297"]);
    fireEvent.click(screen.getByRole("radio", { name: t("unit.in") }));
    expect(sizes()).toEqual(["8.27", "11.69"]);
    expect(live.options?.page_size).toBe(size);
  });

  it("a custom 612 × 792 pt page in millimetres is 215.9 × 279.4", () => {
    render(
      <Live initial={fullOptions({ page_size: "Letter" })}>
        <PageSection />
      </Live>,
    );
    chooseSize("Custom");
    expect(live.options?.page_size).toEqual({ Custom: { w_pt: 612, h_pt: 792 } });
    expect(sizes()).toEqual(["8.5", "11"]);
    fireEvent.click(screen.getByRole("radio", { name: t("unit.mm") }));
    expect(sizes()).toEqual(["215.9", "279.4"]);
    type(field(t("options.width")), "200");
    expect(live.options?.page_size).toEqual({ Custom: { w_pt: 200 * MM, h_pt: 792 } });
  });

  it.each<[PageSize, string]>([
    ["Letter", "1"],
    ["A4", "25.4"],
  ])("custom margins from Normal on %s are typed in its own unit", (page_size, shown) => {
    render(
      <Live initial={fullOptions({ page_size })}>
        <PageSection />
      </Live>,
    );
    fireEvent.click(screen.getByRole("radio", { name: t("options.margins.custom") }));
    expect(live.options?.margins).toEqual({ Custom: { top: 72, right: 72, bottom: 72, left: 72 } });
    expect(field(t("options.margin.left")).value).toBe(shown);
    type(field(t("options.margin.left")), "2");
    expect((live.options?.margins as { Custom: { left: number; top: number } }).Custom).toMatchObject({ top: 72 });
    const edits = live.edits.length;
    fireEvent.click(screen.getByRole("radio", { name: t("options.margins.custom") }));
    expect(live.edits).toHaveLength(edits);
  });

  it("an invalid margin entry followed by Normal margins leaves no invalid field behind", () => {
    render(
      <Live initial={fullOptions({ margins: { Custom: { top: 36, right: 36, bottom: 36, left: 36 } } })}>
        <PageSection />
      </Live>,
    );
    type(field(t("options.margin.top")), "abc");
    expect(live.invalidFields).toEqual(["margin_top"]);
    expect(screen.getByText(t("options.issue.not_a_number"))).toBeTruthy();
    fireEvent.click(screen.getByRole("radio", { name: t("options.margins.normal") }));
    expect(live.options?.margins).toBe("Normal");
    expect(live.invalidFields).toEqual([]);
  });

  it("a locked size choice is disabled", () => {
    const { binding } = testBinding({ sizeLocked: true });
    render(
      <OptionsProvider value={binding}>
        <PageSection />
      </OptionsProvider>,
    );
    expect((screen.getByLabelText(t("options.size")) as HTMLSelectElement).disabled).toBe(true);
  });
});

describe("the defaults binding", () => {
  const settings = (use_region_paper_size: boolean) =>
    ({ defaults: fullOptions({ page_size: "A5" }), use_region_paper_size }) as unknown as Parameters<
      typeof defaultsBinding
    >[0]["settings"] & {};

  it("shows the region's size, locked, and never writes it into the defaults", () => {
    const saved: unknown[] = [];
    const ops = { edit: (s: unknown) => saved.push(s), setCustomUnit: () => {}, setFieldValid: () => {} };
    const state = { regionPageSize: "Letter" as PageSize, customUnit: "Inch" as Unit, issues: [], invalidFields: [] };
    const region = defaultsBinding({ ...state, settings: settings(true) }, ops);
    expect(region?.options.page_size).toBe("Letter");
    expect(region?.sizeLocked).toBe(true);
    expect(region?.autoPageNumbers).toBeNull();
    expect(region?.source).toBeNull();
    region?.edit({ ...(region.options as ConvertOptions), body_size_pt: 12 });
    expect(saved[0]).toMatchObject({ defaults: { page_size: "A5", body_size_pt: 12 }, use_region_paper_size: true });
    const own = defaultsBinding({ ...state, settings: settings(false) }, ops);
    expect(own?.options.page_size).toBe("A5");
    expect(own?.sizeLocked).toBe(false);
    own?.edit({ ...(own.options as ConvertOptions), page_size: "A3" });
    expect(saved[1]).toMatchObject({ defaults: { page_size: "A3" } });
    expect(defaultsBinding({ ...state, settings: null }, ops)).toBeNull();
  });
});

describe("Text section", () => {
  it("a footer of spaces is no custom footer; a page token in one slot is, and turns page numbers off", () => {
    const spaces = { left: "  ", center: " ", right: "" };
    const { binding } = testBinding({ options: fullOptions({ footer: spaces }) });
    const view = render(
      <OptionsProvider value={binding}>
        <TextSection />
      </OptionsProvider>,
    );
    const toggle = () => screen.getByRole("switch", { name: t("options.page_numbers") }) as HTMLButtonElement;
    expect(toggle().getAttribute("aria-checked")).toBe("true");
    expect(toggle().disabled).toBe(false);
    view.rerender(
      <OptionsProvider value={{ ...binding, options: fullOptions({ footer: { ...spaces, center: "{page}" } }) }}>
        <TextSection />
      </OptionsProvider>,
    );
    expect(toggle().getAttribute("aria-checked")).toBe("false");
    expect(toggle().disabled).toBe(true);
    expect(toggle().getAttribute("aria-describedby")).toBeTruthy();
    expect(screen.getByText(t("options.page_numbers.custom_footer"))).toBeTruthy();
  });

  it("Auto page numbers follow the job; the tri-state form offers Auto and drops Code colours on request", () => {
    const { binding } = testBinding({ autoPageNumbers: false });
    const view = render(
      <OptionsProvider value={binding}>
        <TextSection />
      </OptionsProvider>,
    );
    expect(screen.getByRole("switch", { name: t("options.page_numbers") }).getAttribute("aria-checked")).toBe("false");
    expect(screen.getByRole("radiogroup", { name: t("options.code_theme") })).toBeTruthy();
    view.rerender(
      <OptionsProvider value={{ ...binding, autoPageNumbers: null }}>
        <TextSection codeColours={false} />
      </OptionsProvider>,
    );
    expect(screen.getByRole("radiogroup", { name: t("options.page_numbers") })).toBeTruthy();
    expect(screen.queryByRole("radiogroup", { name: t("options.code_theme") })).toBeNull();
  });

  it("the size stepper stops at 14; a missing size shows 11 pt", () => {
    const { binding, edits } = testBinding({ options: fullOptions({ body_size_pt: 14 }) });
    const view = render(
      <OptionsProvider value={binding}>
        <TextSection />
      </OptionsProvider>,
    );
    const up = () => screen.getByRole("button", { name: t("options.font_size_up") }) as HTMLButtonElement;
    const down = () => screen.getByRole("button", { name: t("options.font_size_down") }) as HTMLButtonElement;
    expect(up().disabled).toBe(true);
    fireEvent.click(down());
    expect(edits.map((o) => o.body_size_pt)).toEqual([13]);
    const missing = { ...fullOptions() } as Partial<ConvertOptions>;
    delete missing.body_size_pt;
    view.rerender(
      <OptionsProvider value={{ ...binding, options: missing as ConvertOptions }}>
        <TextSection />
      </OptionsProvider>,
    );
    expect(screen.getByText(t("options.font_size_value", { size: 11 }))).toBeTruthy();
    fireEvent.click(up());
    expect(edits.at(-1)?.body_size_pt).toBe(12);
  });
});

describe("extras", () => {
  it("clearing the title and leaving it shows the derived title again; spaces do the same", () => {
    render(
      <Live initial={fullOptions({ title: "Mine" })}>
        <ExtrasFields />
      </Live>,
    );
    const title = field(t("options.doc_title"));
    expect(title.value).toBe("Mine");
    type(title, "");
    expect(live.options?.title).toBe("");
    fireEvent.blur(title);
    expect(live.options?.title).toBeNull();
    type(title, "   ");
    fireEvent.blur(title);
    expect(live.options?.title).toBeNull();
  });

  it("a custom watermark text comes back after Draft", () => {
    render(
      <Live initial={fullOptions({ watermark: { Custom: "Secret" } })}>
        <ExtrasFields title={false} />
      </Live>,
    );
    const select = screen.getByLabelText(t("options.watermark"));
    fireEvent.change(select, { target: { value: "Draft" } });
    expect(live.options?.watermark).toBe("Draft");
    expect(screen.queryByLabelText(t("options.watermark_text"))).toBeNull();
    fireEvent.change(select, { target: { value: "Custom" } });
    expect(live.options?.watermark).toEqual({ Custom: "Secret" });
    type(field(t("options.watermark_text")), "Mine");
    expect(live.options?.watermark).toEqual({ Custom: "Mine" });
    expect(screen.queryByLabelText(t("options.doc_title"))).toBeNull();
  });

  it("a header slot keeps the other two; the tokens popover lists every token", () => {
    render(
      <Live initial={fullOptions({ header: { left: "a", center: "b", right: "c" } })}>
        <ExtrasFields title={false} />
      </Live>,
    );
    const center = t("options.slot_label", { part: t("options.header"), slot: t("options.slot.center") });
    type(field(center), "{page}");
    expect(live.options?.header).toEqual({ left: "a", center: "{page}", right: "c" });
    const button = screen.getByRole("button", { name: t("options.tokens") });
    fireEvent.click(button);
    expect(button.getAttribute("aria-expanded")).toBe("true");
    const popover = screen.getByRole("dialog", { name: t("options.tokens") });
    expect(popover.querySelectorAll("dt").length).toBe(6);
    expect(popover.textContent).toContain("{author}");
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
