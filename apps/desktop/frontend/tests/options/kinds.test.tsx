// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen, within } from "@testing-library/preact";
import type { ComponentChildren } from "preact";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { ConvertOptions, SourceFacts } from "../../src/bindings";
import { t } from "../../src/i18n/messages";
import {
  CodeSection,
  DataSection,
  DefaultsSections,
  defaultsBinding,
  ImagesSection,
  NotebookSection,
  OptionsProvider,
  PlainTextSection,
  TableSection,
  MarkdownSection,
  type OptionsBinding,
} from "../../src/options";
import { facts, fullOptions, live, resetLive, testBinding, useLiveBinding } from "./fixtures";

beforeEach(resetLive);
afterEach(cleanup);

function Live({ initial, over, children }: { initial: ConvertOptions; over?: Partial<OptionsBinding>; children?: ComponentChildren }) {
  return <OptionsProvider value={useLiveBinding(initial, over)}>{children}</OptionsProvider>;
}

function show(children: ComponentChildren, over: Partial<OptionsBinding> = {}) {
  const { binding, edits } = testBinding(over);
  render(<OptionsProvider value={binding}>{children}</OptionsProvider>);
  return edits;
}

const radio = (name: string, group?: string) =>
  (group === undefined ? screen : within(screen.getByRole("radiogroup", { name: group }))).getByRole("radio", { name });
const checked = (group: string) =>
  screen
    .getByRole("radiogroup", { name: group })
    .querySelector('[aria-checked="true"]')?.textContent;
const switchOf = (name: string) => screen.getByRole("switch", { name }) as HTMLButtonElement;

describe("sections need a provider", () => {
  it("fail at once outside one", () => {
    expect(() => render(<CodeSection />)).toThrow("option sections need an OptionsProvider");
  });
});

describe("Data", () => {
  const json = (over: Partial<NonNullable<SourceFacts["data"]>>) =>
    facts({ kind: "Code", data: { format: "Json", readable: true, error_line: null, view: "Code", ...over } });

  it("a JSON file with an error on line 1200 shows Code, with Readable disabled and why", () => {
    show(<DataSection />, {
      options: fullOptions({ data_view: "Readable" }),
      source: json({ readable: false, error_line: 1200 }),
    });
    expect(checked(t("options.data_view"))).toBe(t("options.data_view.code"));
    const readable = radio(t("options.data_view.readable"));
    expect(readable.getAttribute("aria-disabled")).toBe("true");
    const hint = document.getElementById(readable.getAttribute("aria-describedby") as string);
    expect(hint?.textContent).toBe(t("options.data_view.invalid_json", { line: "1,200" }));
    expect(hint?.textContent).toContain("1,200");
  });

  it("a file nested too deeply gets the too-deep text; an XML error the XML text", () => {
    show(<DataSection />, { source: json({ readable: false, error_line: null }) });
    expect(screen.getByText(t("options.data_view.too_deep"))).toBeTruthy();
    cleanup();
    show(<DataSection />, { source: json({ format: "Xml", readable: false, error_line: 3 }) });
    expect(screen.getByText(t("options.data_view.invalid_xml", { line: "3" }))).toBeTruthy();
  });

  it("an XML file in the readable view offers namespace prefixes; the code view hides them", () => {
    render(
      <Live initial={fullOptions({ data_view: "Readable" })} over={{ source: json({ format: "Xml" }) }}>
        <DataSection />
      </Live>,
    );
    expect(screen.getByRole("radiogroup", { name: t("options.xml_prefixes") })).toBeTruthy();
    fireEvent.click(radio(t("options.data_view.code")));
    expect(live.options?.data_view).toBe("Code");
    expect(screen.queryByRole("radiogroup", { name: t("options.xml_prefixes") })).toBeNull();
  });

  it("the tri-state form always offers Readable and the prefixes", () => {
    show(<DataSection />, { autoPageNumbers: null });
    expect(radio(t("options.data_view.readable")).getAttribute("aria-disabled")).toBeNull();
    expect(screen.getByRole("radiogroup", { name: t("options.xml_prefixes") })).toBeTruthy();
  });
});

describe("Code", () => {
  it("a JSON file offers the JSON switch as the back end applied it, and no XML switch", () => {
    const edits = show(<CodeSection />, { source: facts({ kind: "Code", pretty_json: true }) });
    expect(switchOf(t("options.pretty_json")).getAttribute("aria-checked")).toBe("true");
    expect(screen.queryByRole("switch", { name: t("options.pretty_xml") })).toBeNull();
    fireEvent.click(switchOf(t("options.pretty_json")));
    expect(edits.at(-1)?.pretty_json).toBe("Off");
  });

  it("a Python file offers neither; line numbers are on unless Off", () => {
    const edits = show(<CodeSection />, { source: facts({ kind: "Code" }) });
    expect(screen.queryByRole("switch", { name: t("options.pretty_json") })).toBeNull();
    expect(screen.queryByRole("switch", { name: t("options.pretty_xml") })).toBeNull();
    expect(switchOf(t("options.line_numbers")).getAttribute("aria-checked")).toBe("true");
    fireEvent.click(radio(t("options.tab_width.8")));
    expect(edits.at(-1)?.tab_width).toBe(8);
  });

  it("the tri-state form offers Auto, On and Off for each", () => {
    show(<CodeSection />, { autoPageNumbers: null });
    for (const name of ["options.line_numbers", "options.pretty_json", "options.pretty_xml"]) {
      expect(screen.getByRole("radiogroup", { name: t(name) }).querySelectorAll('[role="radio"]').length).toBe(3);
    }
  });
});

describe("Table", () => {
  const select = () => screen.getByLabelText(t("options.csv_delimiter")) as HTMLSelectElement;

  it.each([
    [";", t("options.csv_delimiter.semicolon")],
    ["\t", t("options.csv_delimiter.tab")],
    ["#", t("options.csv_delimiter.other", { char: "#" })],
  ])("Auto names the detected delimiter %j", (char, name) => {
    show(<TableSection />, { source: facts({ kind: "Table", table_delimiter: char, table_header: true }) });
    expect(select().options[0]?.textContent).toBe(t("options.csv_delimiter.auto_detected", { delimiter: name }));
    expect(screen.getByText(t("options.table_header.found"))).toBeTruthy();
  });

  it("the tri-state form has no delimiter and no header note", () => {
    show(<TableSection />, { autoPageNumbers: null, options: fullOptions() });
    expect(screen.queryByLabelText(t("options.csv_delimiter"))).toBeNull();
    expect(screen.queryByText(t("options.table_header.found"))).toBeNull();
  });
});

describe("Images", () => {
  it("a contact sheet hides placement, shows the grid at 2 × 3 and forces captions on", () => {
    render(
      <Live initial={fullOptions()}>
        <ImagesSection />
      </Live>,
    );
    expect(screen.getByRole("radiogroup", { name: t("options.image_placement") })).toBeTruthy();
    fireEvent.click(radio(t("options.image_layout.contactsheet")));
    expect(live.options?.image_layout).toEqual({ ContactSheet: { cols: 2, rows: 3 } });
    expect(screen.queryByRole("radiogroup", { name: t("options.image_placement") })).toBeNull();
    const grid = screen.getByLabelText(t("options.image_grid")) as HTMLSelectElement;
    expect(grid.value).toBe("2x3");
    const captions = switchOf(t("options.image_caption"));
    expect(captions.getAttribute("aria-checked")).toBe("true");
    expect(captions.disabled).toBe(true);
    fireEvent.change(grid, { target: { value: "3x4" } });
    expect(live.options?.image_layout).toEqual({ ContactSheet: { cols: 3, rows: 4 } });
    fireEvent.change(grid, { target: { value: "9x9" } });
    expect(live.edits).toHaveLength(2);
  });
});

describe("Notebook", () => {
  it("hiding code turns the labels switch off and disables it, keeping nb_prompts", () => {
    render(
      <Live initial={fullOptions({ nb_prompts: true })}>
        <NotebookSection />
      </Live>,
    );
    expect(switchOf(t("options.nb_prompts")).getAttribute("aria-checked")).toBe("true");
    fireEvent.click(radio(t("options.nb_code.hide"), t("options.nb_code")));
    expect(switchOf(t("options.nb_prompts")).getAttribute("aria-checked")).toBe("false");
    expect(switchOf(t("options.nb_prompts")).disabled).toBe(true);
    expect(live.options?.nb_prompts).toBe(true);
    fireEvent.click(radio(t("options.nb_code.show"), t("options.nb_code")));
    expect(switchOf(t("options.nb_prompts")).getAttribute("aria-checked")).toBe("true");
    expect(screen.queryByRole("radiogroup", { name: t("options.math") })).toBeNull();
    fireEvent.click(radio(t("options.nb_output_max_lines.200")));
    expect(live.options?.nb_output_max_lines).toBe(200);
  });
});

describe("Plain text and Markdown", () => {
  it("a .log file set in Monospace by Auto shows Monospace and the tab width", () => {
    show(<PlainTextSection />, { source: facts({ kind: "Text", text_style: "Monospace" }) });
    expect(checked(t("options.text_style"))).toBe(t("options.text_style.monospace"));
    expect(screen.getByRole("radiogroup", { name: t("options.tab_width") })).toBeTruthy();
    expect(screen.getByLabelText(t("options.encoding"))).toBeTruthy();
  });

  it("an unknown style shows Document; a pasted job has no encoding; Settings offers Auto", () => {
    show(<PlainTextSection pasted />, { source: facts({ kind: "Text" }) });
    expect(checked(t("options.text_style"))).toBe(t("options.text_style.document"));
    expect(screen.queryByRole("radiogroup", { name: t("options.tab_width") })).toBeNull();
    expect(screen.queryByLabelText(t("options.encoding"))).toBeNull();
    cleanup();
    show(<PlainTextSection />, { autoPageNumbers: null });
    expect(checked(t("options.text_style"))).toBe(t("options.text_style.auto"));
    expect(screen.queryByLabelText(t("options.encoding"))).toBeNull();
  });

  it("a pasted Markdown job has no title-from-file-name switch; a missing math shows Typeset", () => {
    const options = { ...fullOptions() } as Partial<ConvertOptions>;
    delete options.math;
    show(<MarkdownSection pasted />, { options: options as ConvertOptions });
    expect(screen.queryByRole("switch", { name: t("options.title_from_filename") })).toBeNull();
    expect(checked(t("options.math"))).toBe(t("options.math.typeset"));
    cleanup();
    show(<MarkdownSection />);
    expect(screen.getByRole("switch", { name: t("options.title_from_filename") })).toBeTruthy();
  });
});

describe("Settings' defaults", () => {
  it("are every section in the tri-state form, without code colours, math, title or encoding", () => {
    const settings = { defaults: fullOptions(), use_region_paper_size: true } as Parameters<
      typeof defaultsBinding
    >[0]["settings"];
    const ops = { edit: () => {}, setCustomUnit: () => {}, setFieldValid: () => {} };
    const binding = defaultsBinding(
      { settings, regionPageSize: "A4", customUnit: "Inch", issues: [], invalidFields: [] },
      ops,
    ) as OptionsBinding;
    render(
      <OptionsProvider value={binding}>
        <DefaultsSections />
      </OptionsProvider>,
    );
    expect([...document.querySelectorAll("section h3")].map((h) => h.textContent)).toEqual(
      ["page", "images", "pdf", "text", "data", "code", "table", "lyrics", "notebook", "plain_text", "markdown", "more"].map(
        (s) => t(`options.section.${s}`),
      ),
    );
    const size = screen.getByLabelText(t("options.size")) as HTMLSelectElement;
    expect(size.disabled).toBe(true);
    expect(size.value).toBe("A4");
    expect(screen.getAllByRole("radiogroup", { name: t("options.code_theme") })).toHaveLength(1);
    expect(screen.getAllByRole("radiogroup", { name: t("options.math") })).toHaveLength(1);
    expect(screen.getByRole("radiogroup", { name: t("options.page_numbers") })).toBeTruthy();
    expect(screen.queryByLabelText(t("options.doc_title"))).toBeNull();
    expect(screen.queryByLabelText(t("options.encoding"))).toBeNull();
    expect(screen.queryByRole("button", { name: t("convert.make_defaults") })).toBeNull();
  });
});
