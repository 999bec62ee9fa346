#include "ui/setup_window.h"

#include "bootstrap/errors.h"

namespace vidlark {

void RunSetupWindow(HINSTANCE, Options)
{
    // The wizard is not part of this build; the entry point shows this text in
    // its failure message box.
    throw BootstrapException(L"The setup window is not available in this build. Run setup with --silent.");
}

}  // namespace vidlark
