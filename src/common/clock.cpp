// The title bar's clock, written at the cursor as standard output so that
// it takes the colours painted under it.
#include "common/clock.h"

#include <ctime>

#include "common/screen_prims.h"
#include "platform/pc.h"

int get_time() {
    clock_tzset();
    struct tm now;
    clock_local(clock_time(), &now);
    char text[80];
    clock_format(text, sizeof text, "%H:%M             %d-%m-%Y", &now);
    goto_xy(1, 27);
    out_printf("%s\n", text);
    goto_xy(3, 0);
    return 0;
}
