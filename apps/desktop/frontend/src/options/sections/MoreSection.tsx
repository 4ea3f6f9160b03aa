import { t } from "../../i18n/messages";
import { OptionSection } from "../../kit";

export const MoreSection = (_: { encoding: boolean; fromText: boolean }) => (
  <OptionSection title={t("options.section.more")} />
);
export const ExtrasFields = (_: { title?: boolean }) => null;
