// The contact being worked and the own station's texts.
#include "common/contact.h"

Qso qso;
char my_name[20];
char temper[10];
