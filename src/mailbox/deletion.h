// Deleting messages: the status of their index records becomes K.
#pragma once

int kill();
int killmine();
