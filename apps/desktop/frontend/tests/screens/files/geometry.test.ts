import { describe, expect, it } from "vitest";
import { lineOffsets, rowMiddles, visibleRange } from "../../../src/screens/job/files/geometry";
import { listLines } from "../../../src/screens/job/files/rows";
import { file } from "../../fixtures";

const files = [file(1, { folder: "a" }), file(2, { folder: "a" }), file(3), file(4, { converts: false })];

describe("the list's geometry", () => {
  it("headers are 24 px, rows 36, and 60 with an output line in Separate mode", () => {
    const lines = listLines(files, new Set());
    expect([...lineOffsets(lines, "Merge")]).toEqual([0, 24, 60, 96, 132, 168]);
    expect([...lineOffsets(lines, "Separate")]).toEqual([0, 24, 84, 144, 204, 240]);
  });

  it("middles are in window coordinates; hidden rows count as 0", () => {
    const lines = listLines(files, new Set(["a"]));
    const offsets = lineOffsets(lines, "Merge");
    expect(rowMiddles(lines, offsets, files.length, 100, "Merge")).toEqual([0, 0, 100 + 24 + 18, 100 + 60 + 18]);
  });

  it.each([
    // 1,000 rows of 36 px: the view from 3,600 to 4,320 with 360 px beside it.
    [3600, 720, 360, 90, 131],
    [0, 720, 360, 0, 31],
    [35990, 720, 360, 989, 1000],
    [-500, 720, 0, 0, 7],
    [50000, 720, 0, 1000, 1000],
  ])("the view from %i, %i high, overscan %i: lines %i to %i", (top, height, overscan, from, to) => {
    const lines = listLines(Array.from({ length: 1000 }, (_, i) => file(i + 1)), new Set());
    expect(visibleRange(lineOffsets(lines, "Merge"), top, height, overscan)).toEqual({ from, to });
  });

  it("an empty list has no lines", () => {
    expect(visibleRange(new Float64Array([0]), 0, 500)).toEqual({ from: 0, to: 0 });
  });
});
