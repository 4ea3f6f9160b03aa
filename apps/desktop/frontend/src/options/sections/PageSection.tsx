// Page size, orientation and margins. A custom size and custom margins are
// typed in the page size's unit: a named size's own, else the custom unit.
import { MARGIN_PRESETS, PAGE_SIZES, type Margins, type PageSize, type Unit } from "../../bindings";
import { t } from "../../i18n/messages";
import { formatSizeRow, OptionSection, SegmentedChoice } from "../../kit";
import { editField, useOptions } from "../binding";
import { NumberField } from "../NumberField";
import { ChoiceRow, choicesOf, SelectRow } from "../rows";
import { pageSizeUnit, unitToPoints } from "../units";

type CustomMargins = Extract<Margins, { Custom: unknown }>["Custom"];
const sides = [
  ["margin_top", "top"],
  ["margin_right", "right"],
  ["margin_bottom", "bottom"],
  ["margin_left", "left"],
] as const;

/** The custom size a named one becomes, in points, unrounded, with the unit to show it in. */
export function customFrom(size: PageSize): { size: PageSize; unit: Unit } | null {
  if (typeof size !== "string") return null;
  const row = PAGE_SIZES.find((p) => p.size === size);
  if (row === undefined) return null;
  const unit: Unit = row.unit === "Mm" ? "Mm" : "Inch";
  return { size: { Custom: { w_pt: unitToPoints(row.w, unit), h_pt: unitToPoints(row.h, unit) } }, unit };
}

/** Custom margins from a preset: its points on all four sides. */
export function customMarginsFrom(margins: Margins): Margins | null {
  if (typeof margins !== "string") return null;
  const pt = MARGIN_PRESETS.find((m) => m.margins === margins)?.pt ?? 72;
  return { Custom: { top: pt, right: pt, bottom: pt, left: pt } };
}

export function PageSection() {
  const binding = useOptions();
  const { options, customUnit } = binding;
  const size = options.page_size;
  const custom = typeof size === "string" ? null : size.Custom;
  const unit = pageSizeUnit(size, customUnit);
  const margins = typeof options.margins === "string" ? null : options.margins.Custom;

  const chooseSize = (name: string) => {
    if (name !== "Custom") {
      editField(binding, "page_size", name as PageSize);
      return;
    }
    const made = customFrom(size);
    if (made === null) return;
    binding.setCustomUnit(made.unit);
    editField(binding, "page_size", made.size);
  };

  const setSide = (side: "w_pt" | "h_pt", pt: number) => {
    const current = { w_pt: custom?.w_pt ?? 0, h_pt: custom?.h_pt ?? 0 };
    editField(binding, "page_size", { Custom: { ...current, [side]: pt } });
  };

  const setMargin = (side: keyof CustomMargins, pt: number) => {
    const current: CustomMargins = {
      top: margins?.top ?? 0,
      right: margins?.right ?? 0,
      bottom: margins?.bottom ?? 0,
      left: margins?.left ?? 0,
    };
    editField(binding, "margins", { Custom: { ...current, [side]: pt } });
  };

  const chooseMargins = (value: string) => {
    if (value !== "Custom") editField(binding, "margins", value as Margins);
    else {
      const made = customMarginsFrom(options.margins);
      if (made !== null) editField(binding, "margins", made);
    }
  };

  return (
    <OptionSection title={t("options.section.page")}>
      <SelectRow
        label={t("options.size")}
        disabled={binding.sizeLocked}
        value={custom === null ? (size as string) : "Custom"}
        onChange={(event) => chooseSize(event.currentTarget.value)}
      >
        {PAGE_SIZES.map((row) => (
          <option key={row.size} value={row.size}>
            {formatSizeRow(row.size as PageSize, customUnit)}
          </option>
        ))}
        <option value="Custom">{custom === null ? t("options.page_size.custom") : formatSizeRow(size, customUnit)}</option>
      </SelectRow>
      {custom !== null && (
        <div class="flex flex-wrap items-end gap-3">
          <NumberField
            field="page_width"
            label={t("options.width")}
            pt={custom.w_pt ?? 0}
            unit={unit}
            onChange={(pt) => setSide("w_pt", pt)}
          />
          <NumberField
            field="page_height"
            label={t("options.height")}
            pt={custom.h_pt ?? 0}
            unit={unit}
            onChange={(pt) => setSide("h_pt", pt)}
          />
          <SegmentedChoice<Unit>
            label={t("options.unit")}
            className="w-24"
            value={customUnit}
            options={[
              { value: "Inch", label: t("unit.in") },
              { value: "Mm", label: t("unit.mm") },
            ]}
            onChange={binding.setCustomUnit}
          />
        </div>
      )}
      <ChoiceRow
        label={t("options.orientation")}
        value={options.orientation}
        options={choicesOf("orientation", ["Auto", "Portrait", "Landscape"] as const)}
        onChange={(value) => editField(binding, "orientation", value)}
      />
      <ChoiceRow
        label={t("options.margins")}
        value={margins === null ? (options.margins as string) : "Custom"}
        options={choicesOf("margins", ["Narrow", "Normal", "Wide", "Custom"] as const)}
        onChange={chooseMargins}
      />
      {margins !== null && (
        <div class="grid grid-cols-2 gap-3">
          {sides.map(([field, side]) => (
            <NumberField
              key={field}
              field={field}
              label={t(`options.margin.${side}`)}
              pt={margins[side] ?? 0}
              unit={unit}
              onChange={(pt) => setMargin(side, pt)}
            />
          ))}
        </div>
      )}
    </OptionSection>
  );
}
