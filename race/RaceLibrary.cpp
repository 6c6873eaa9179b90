// The race model's library; its classes live in the Class*.cpp files beside this one.
