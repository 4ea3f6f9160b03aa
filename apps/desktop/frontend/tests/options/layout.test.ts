import { describe, expect, it } from "vitest";
import type { FileView, JobInfo } from "../../src/bindings";
import { jobSections, panelFacts, type SectionEntry } from "../../src/options";
import { file, jobInfo, rendered } from "../fixtures";
import { facts } from "./fixtures";

const names = (entries: SectionEntry[]) => entries.map((e) => e.section);
const shownOf = (kind: Parameters<typeof facts>[0]) => {
  const { rev, pages, warnings, source, images, title } = rendered(2, { source: facts(kind) });
  return { rev, pages, warnings, source, images, title };
};
const merge = (files: FileView[], over: Partial<JobInfo> = {}) => jobInfo({ mode: "Merge", files, ...over });

describe("which sections a job window shows", () => {
  it("a Markdown job: Save as, Page, Text with code colours, Markdown, More with the encoding", () => {
    const sections = jobSections(panelFacts(jobInfo({ kind: "Markdown" }), null));
    expect(sections).toEqual([
      { section: "output" },
      { section: "page" },
      { section: "text", codeColours: true },
      { section: "markdown", pasted: false },
      { section: "more", encoding: true, fromText: false },
    ]);
  });

  it.each<[string, JobInfo, string[]]>([
    ["a Merge of Markdown and an image adds Images", merge([file(1), file(2, { kind: "Image" })]), ["images"]],
    [
      "adding a PDF adds PDF pages",
      merge([file(1), file(2, { kind: "Image" }), file(3, { kind: "Pdf" })]),
      ["images", "pdf"],
    ],
    ["a skipped PDF does not", merge([file(1), file(3, { kind: "Pdf", status: "Skipped" })]), []],
    ["a PDF outside Merge does not", jobInfo({ mode: "Separate", files: [file(1), file(3, { kind: "Pdf" })] }), []],
  ])("%s", (_, job, added) => {
    const shown = names(jobSections(panelFacts(job, null)));
    expect(shown.filter((s) => s === "images" || s === "pdf")).toEqual(added);
  });

  it("a JSON file shows Data from the file's facts before its render, then from the render's", () => {
    const job = jobInfo({ kind: "Code", files: [file(1, { kind: "Code", data: "Json" })] });
    expect(names(jobSections(panelFacts(job, null)))).toContain("data");
    expect(names(jobSections(panelFacts(job, shownOf({ kind: "Code" }))))).not.toContain("data");
    const withData = shownOf({ kind: "Code", data: { format: "Json", readable: true, error_line: null, view: "Code" } });
    expect(names(jobSections(panelFacts(job, withData)))).toEqual(["output", "page", "text", "data", "code", "more"]);
    expect(jobSections(panelFacts(job, withData))[2]).toEqual({ section: "text", codeColours: false });
  });

  it("a pasted text job offers neither the encoding nor the title from the file name", () => {
    const job = jobInfo({ kind: "Text", paste: { edited: false, unsaved: false, image: false, image_too: false } });
    expect(jobSections(panelFacts(job, shownOf({ kind: "Text" })))).toContainEqual({
      section: "plainText",
      pasted: true,
    });
    const asMarkdown = jobSections(panelFacts(job, shownOf({ kind: "Markdown" })));
    expect(asMarkdown).toContainEqual({ section: "markdown", pasted: true });
    expect(asMarkdown.at(-1)).toEqual({ section: "more", encoding: false, fromText: false });
  });

  it("a text file read as Markdown swaps Plain text for Markdown and offers to read it as text again", () => {
    const job = jobInfo({ kind: "Text", files: [file(1, { kind: "Text" })] });
    expect(names(jobSections(panelFacts(job, shownOf({ kind: "Text" }))))).toEqual([
      "output",
      "page",
      "text",
      "plainText",
      "more",
    ]);
    const asMarkdown = jobSections(panelFacts(job, shownOf({ kind: "Markdown" })));
    expect(names(asMarkdown)).toEqual(["output", "page", "text", "markdown", "more"]);
    expect(asMarkdown.at(-1)).toEqual({ section: "more", encoding: true, fromText: true });
  });

  it.each<[JobInfo["mode"], boolean]>([
    ["Single", false],
    ["Merge", false],
    ["Separate", true],
  ])("a skipped selected file in %s mode shows Save as: %s", (mode, output) => {
    const job = jobInfo({ mode, skipped: { code: "engine.unsupported" } as JobInfo["skipped"] });
    expect(names(jobSections(panelFacts(job, null))).includes("output")).toBe(output);
  });

  it("a notebook's Math row goes when the shown kind is Markdown", () => {
    const job = merge([file(1), file(2, { kind: "Notebook" })]);
    expect(jobSections(panelFacts(job, shownOf({ kind: "Markdown" })))).toContainEqual({
      section: "notebook",
      math: false,
    });
    expect(jobSections(panelFacts(jobInfo({ kind: "Notebook" }), null))).toContainEqual({
      section: "notebook",
      math: true,
    });
  });

  it("the facts of no job show nothing but the general sections", () => {
    const f = panelFacts(null, null);
    expect(f.shownKind).toBeNull();
    expect(f.busy).toBe(false);
    expect(names(jobSections(f))).toEqual(["output", "page", "text", "more"]);
  });
});
