/*
 * Defines the virtual destructor through which derived controllers are deleted.
 */
#include "kit/controller.h"

Controller::~Controller() = default;
