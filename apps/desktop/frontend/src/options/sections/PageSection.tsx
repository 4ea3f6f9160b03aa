import { t } from "../../i18n/messages";
import { OptionSection } from "../../kit";

export const PageSection = () => <OptionSection title={t("options.section.page")} />;
